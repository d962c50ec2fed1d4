#pragma once
// The picture in the middle of the signal generator editor's shape mode:
// one cycle of the generator's wave table as a filled curve around a zero
// line, and the shape's phase edited by dragging sideways (the pointer is
// put back after every step, so a drag has no end), by the wheel (0.01 a
// notch) and by a double click (back to 0). The editor sets the phase
// pointer and wires the right click and the recalculation after a change.
//
// The viewer draws the target's published table under the generator's
// lock; it holds a generator of its own only when the reference names no
// outside one.
//
// Threads: GUI thread. The phase change is announced by posting (the
// control's notification, then phaseChanged), never during the mouse
// event.

#include "controls/core/MControl.h"
#include "foundation/threads/MEvent.h"

#include <cstdint>
#include <memory>

class MSignalGenerator;
struct MSignalGeneratorReference;

class MSignalGeneratorViewer : public MControl {
 public:
  using ChangeEvent = MEvent<MOnNotifyParams, MHandlerNoAdditionals>;

  // Rows of the content at the style's scale 1.
  static constexpr int32_t kContentHeight = 92;
  // Pixels kept free between the client edges and the picture.
  static constexpr int32_t kInset = 5;
  static constexpr double kWheelStep = 0.01;

  MSignalGeneratorViewer(MControl* parent, const MString& id, const MSignalGeneratorReference& reference);
  ~MSignalGeneratorViewer() override;

  // The generator whose table is drawn.
  MSignalGenerator& GetGenerator() const noexcept { return *generator_; }
  // The value edited, -1 to 1; null (the default) leaves the mouse to
  // MControl.
  void SetPhasePointer(double* phase) noexcept { phase_ = phase; }
  double* GetPhasePointer() const noexcept { return phase_; }
  bool IsDragging() const noexcept { return dragging_; }

  // --- MControl ----------------------------------------------------------------------
  // 1 x ScaleY(92).
  void GetContentSize(int32_t& width, int32_t& height) override;
  void DrawContent(MDrawer& drawer) override;
  bool HandleEvent(const MInputEvent& event) override;
  // Hollow while dragging, arrowlr with a phase pointer.
  MStdCursor GetCursor(int32_t x, int32_t y, MCursor*& custom) override;

  // --- record --------------------------------------------------------------------------
  uint8_t bound = 0;    // the reference's
  Point pressPosition;  // control coordinates: where the drag started or last resumed
  ChangeEvent phaseChanged;

 private:
  // The new phase limited to -1 .. 1, then the announcements.
  void SetPhase(double phase);

  std::unique_ptr<MSignalGenerator> own_;  // only without an outside target
  MSignalGenerator* generator_ = nullptr;
  double* phase_ = nullptr;
  bool dragging_ = false;
};

// The viewer's picture into a client rectangle (inclusive edges) from an
// 8193-value table (the guard repeats entry 0): the zero line alone while
// the rectangle leaves no room for a curve. The colours come from the
// drawer's shape colour.
void DrawSignalCycle(MDrawer& drawer, const MRect& client, const float* table);
