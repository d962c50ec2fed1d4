#pragma once
// The last state a host took, kept beside the settings it was made of, so
// that the state calls a host repeats cost next to nothing: a save whose
// settings and values are those of the last save hands on its bytes, and
// a load of those bytes while the plug-in still has those settings and
// values sets nothing. Hosts save and load the same state again and again
// (every project save, undo points, a reload after a save).
//
// The settings are compared as trees (MXMLItem::IsSameAs) and the values
// as the bits of the memory they are read from (AutomationAdapter::
// GetValueSpans, learnt once per layout of the blocks; a block that cannot
// tell its memory gives its values), never through counts of writes:
// whatever wrote them, a state that differs in anything it holds is
// composed anew.
//
// Threads: the host's GUI or main thread, as the state calls; the values
// are read under the plug-in's editor lock.

#include "plugin/MAudioPlugin.h"
#include "plugin/MAudioPluginAutomationAdapter.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class MSharedBuffer;
class MXMLItem;

class MHostLastState {
 public:
  MHostLastState() = default;
  ~MHostLastState();
  MHostLastState(const MHostLastState&) = delete;
  MHostLastState& operator=(const MHostLastState&) = delete;

  // The memory every host parameter's value is read from, as bits, into
  // `into`: equal readings, equal values (MAudioPlugin::GetParameterValues).
  // Under the plug-in's editor lock, as the values are read.
  void ReadValues(MAudioPlugin& plugin, std::vector<uint64_t>& into);

  // The bytes of the last save (one more reference, the caller's) when
  // `settings` (a save's tree, before the values beside it) and `values`
  // (ReadValues) are those it was made of; null otherwise.
  MSharedBuffer* Repeat(MAudioPlugin& plugin, const MXMLItem& settings, const std::vector<uint64_t>& values);

  // Whether `bytes` are those of the last save and the plug-in's settings
  // and values are still those it was made of: loading them would set
  // nothing. Under the plug-in's editor lock (it reads the values).
  bool Holds(MAudioPlugin& plugin, const MXMLItem& settings, const uint8_t* bytes, int64_t size);

  // Keeps a save: its tree (the settings; an element after them that
  // `settingsCount` leaves out is dropped), its values and its bytes.
  void Remember(MAudioPlugin& plugin, std::unique_ptr<MXMLItem> tree, int32_t settingsCount,
                std::vector<uint64_t> values, MSharedBuffer* bytes);

  // Drops what is kept.
  void Forget();

 private:
  bool SameLocked(MAudioPlugin& plugin, const MXMLItem& settings, const std::vector<uint64_t>& values) const;

  // Where the values are read from, for one layout of the blocks.
  struct Watched {
    uint32_t layout = ~0u;
    std::vector<MAudioPlugin::AutomationAdapter::ValueSpan> spans;
    std::vector<MAudioPlugin::AutomationAdapter*> others;  // read through GetValues
  };
  std::mutex watchedLock_;
  Watched watched_;
  std::vector<double> scratch_;

  std::mutex lock_;
  std::unique_ptr<MXMLItem> settings_;
  std::vector<uint64_t> values_;
  uint32_t layout_ = ~0u;
  MSharedBuffer* bytes_ = nullptr;
};
