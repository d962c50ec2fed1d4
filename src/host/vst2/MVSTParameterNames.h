#pragma once
// The parameter names a VST 2.4 host shows: at most 24 bytes each and all
// distinct, since hosts keep settings by these names and a plain cut of the
// whole names leaves hundreds alike ("Band 1 - Main parameters" six
// times). Each is a short form of the whole name: the group parts
// shortened ("Band 1" to "B1", "Main parameters" to "Main"), the last part
// kept as far as it fits ("B1 Main Depth"); a name without groups is cut.
// Names that still read alike are told apart by a number. The whole names stay where hosts have room
// for them (the parameter properties).
//
// Threads: built once (the adapter's construction); read from any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Vst2 {

class MVSTParameterNames {
 public:
  static constexpr std::size_t kLimit = 24;

  MVSTParameterNames() = default;
  // The names of these whole names (UTF-8), in their order.
  explicit MVSTParameterNames(const std::vector<std::string>& wholeNames);
  // The names of `count` whole names, each written by `wholeName` into the
  // buffer it is handed empty: one buffer for all of them.
  MVSTParameterNames(int32_t count, const std::function<void(int32_t index, std::string& whole)>& wholeName);

  // The name of parameter `index`; empty outside the list.
  const std::string& Get(int32_t index) const noexcept;
  int32_t GetCount() const noexcept { return int32_t(names_.size()); }

  // The short form of one whole name, at most kLimit bytes, never cut
  // inside a character.
  static std::string ShortForm(const std::string& whole);

 private:
  std::vector<std::string> names_;
};

}  // namespace Vst2
