#pragma once
// The host parameters' values in the state a host keeps, beyond what the
// settings document holds. The document holds only the current
// configuration: bands beyond the band count, a generator's other mode,
// steps beyond the step count, the values of unused controllers,
// multiparameter targets and modulator targets, and the preset triggers are
// not in it, so a host that set them (automation, a generic editor) would
// find defaults after reopening.
//
// A state carries, as one child of its root, every host parameter whose
// value is not the value a fresh instance has, exactly (round-trip text of
// the normalised double):
//
//   <HostValues Count="2334" Values="9:0.25 133:1"/>
//
// Count is the number of host parameters of the instance that wrote it; a
// reader with another count does not apply the values (their numbering is
// not its own). A state without the element loads as before; readers that
// do not know it pass it over.
//
// Threads: the host's GUI or main thread, as the state calls.

#include "plugin/MAudioPlugin.h"
#include "plugin/MAudioPluginAutomationAdapter.h"

#include <cstdint>
#include <utility>
#include <vector>

class MXMLItem;

class MHostParameterValues {
 public:
  static constexpr const char* kElementName = "HostValues";

  // Keeps the plug-in's current values as its fresh values: call before
  // the host changed any.
  void TakeFresh(MAudioPlugin& plugin);
  bool HasFresh() const noexcept { return !fresh_.empty(); }
  // By host parameter index; empty before TakeFresh.
  const std::vector<double>& GetFresh() const noexcept { return fresh_; }

  // Appends the element to a state's root. Without fresh values, or when
  // the plug-in's parameter count is not theirs, nothing is added.
  void Save(MAudioPlugin& plugin, MXMLItem& root) const;

  // After the settings document was loaded from `root`: when it has the
  // element, every host parameter whose value is not the one listed (not
  // listed: the fresh value) is set to it. Multiparameter values go first,
  // as their targets follow them; no preset trigger fires, no value ramps
  // from the one before and nothing is sent to the host. A root without
  // the element, or one of another parameter count, changes nothing.
  // Answers how many values were set.
  int32_t Load(MAudioPlugin& plugin, MXMLItem& root) const;

 private:
  // The host parameters whose value is not exactly their fresh value, with
  // their values, in index order; false when the plug-in's parameter count
  // is not the fresh values'.
  bool Differences(MAudioPlugin& plugin, std::vector<std::pair<int32_t, double>>& out) const;

  // A block whose values GetValueSpans tells: while the memory of its
  // spans holds the bits it held when the fresh values were taken, its
  // values are fresh. Most blocks are such, and their memory is read much
  // faster than their values.
  struct Watched {
    MAudioPlugin::AutomationAdapter* block;
    uint32_t firstSpan;
    uint32_t spanCount;
  };

  std::vector<double> fresh_;
  // The plug-in's layout of blocks when the fresh values were taken; while
  // it has that one, watched_ and others_ are its host parameters' blocks.
  uint32_t layout_ = 0;
  std::vector<Watched> watched_;
  std::vector<MValueSpan> spans_;
  // The bits of every span element then, span after span.
  std::vector<uint64_t> copies_;
  std::vector<MAudioPlugin::AutomationAdapter*> others_;
  // The blocks of generators' harmonics, whose settings ask for an analysis
  // that replaces their levels.
  std::vector<MAudioPlugin::AutomationAdapter*> harmonics_;
};
