#pragma once
// The gallery's sample window: a menu bar, tabs and panels holding every
// control class of the toolkit in its states (normal, hovered, pressed,
// disabled; on, off and grayed), built hidden in the GUI context's default
// style.
//
// Threads: GUI thread.

#include <cstdint>
#include <memory>

class MControl;

namespace gallery {

class SampleWindow {
 public:
  explicit SampleWindow(int32_t width = 900, int32_t height = 660);
  ~SampleWindow();
  SampleWindow(const SampleWindow&) = delete;
  SampleWindow& operator=(const SampleWindow&) = delete;

  MControl& Window();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace gallery
