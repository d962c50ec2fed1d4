#pragma once
// The adapter's MIDI assignment records: a MIDI controller record (a
// continuous controller on a channel drives one parameter through a range)
// and a note controller record (a note on a channel drives one parameter).
// The adapter holds 32 of each in two member arrays (destroyed, as C++
// arrays are, from the last element to the first); their processing and
// storage are the adapter's.
//
// Threads: built and changed on the GUI thread (and the thread that loads
// the state); the adapter's MIDI processing reads them on the audio thread
// without a lock. Every field that processing reads is a lock-free word
// written whole, one at a time; a change of target writes `index` last, so
// processing sees the old or the new target, never one half set up. The
// name is the GUI side's alone: processing never reads it.

#include "adapter/MParameterToEdit.h"
#include "foundation/MEnumNameHash.h"
#include "foundation/MString.h"
#include "foundation/threads/MRelaxedAtomic.h"
#include "plugin/MPluginParameter.h"

#include <cstdint>

class MAudioPlugin;
class MXMLStoreContext;

// A note controller record's mode (MNoteController::Mode).
enum class MAdapterNoteControllerMode : int32_t {
  Linear,
  Logarithmic,
  OnOff,
  OnOffAllOctaves,
  Switch,
  SwitchAllOctaves,
};

template <>
struct MEnumDeclaration<MAdapterNoteControllerMode> {
  static const MEnumNameHash& Names() noexcept;
};

// The parameter a controller record names: the exact identifier, else the
// plug-in's tolerant match; -1 for an empty name, without plug-in, or when
// only the tolerant lookup's fallback (parameter 0, chosen when nothing is
// similar) would answer.
int32_t FindControllerParameter(MAudioPlugin* plugin, const MString& name);

class MController {
 public:
  static constexpr int32_t kCount = 32;

  // Controller 1 on channel 0 driving parameter index 0 over the whole
  // range in mode Interval, disabled.
  MController();

  // One record through the context's element (mode 1 saves, 0 loads).
  // Loading finds the parameter by name through `plugin` (-1 when none or
  // without plug-in).
  void Store(MXMLStoreContext& context, MAudioPlugin* plugin);

  // The channels a record can name: 0 any, 1 to 16 one; the controller
  // numbers: 0 to 127, then aftertouch, pitch-bend and the two velocity
  // sources.
  static constexpr int32_t kMaximalChannel = 16;
  static constexpr int32_t kMaximalController = 131;

  MPluginParameter enabledRecord;
  MRelaxedAtomic<int32_t> index{0};
  MString name;
  MPluginParameter valueRecord;
  MPluginParameter maxValueRecord;
  MPluginParameter rangeRecord;
  MRelaxedAtomic<uint32_t> rangeMode{static_cast<uint32_t>(MAdapterRangeMode::Interval)};
  MPluginParameter invertRecord;
  MRelaxedAtomic<int32_t> channel{0};
  MRelaxedAtomic<int32_t> controller{1};
  MAudioPlugin* plugin = nullptr;
};

class MNoteController {
 public:
  using Mode = MAdapterNoteControllerMode;
  static constexpr int32_t kCount = 32;

  // Note 48 on channel 0 in mode "Logarithmic", disabled.
  MNoteController();

  // As MController::Store.
  void Store(MXMLStoreContext& context, MAudioPlugin* plugin);

  static constexpr int32_t kMaximalNote = 127;

  MPluginParameter enabledRecord;
  MPluginParameter valueRecord;
  MPluginParameter maxValueRecord;
  MRelaxedAtomic<int32_t> index{0};
  MString name;
  MRelaxedAtomic<uint32_t> mode{static_cast<uint32_t>(Mode::Logarithmic)};
  MAudioPlugin* plugin = nullptr;
  MRelaxedAtomic<int32_t> channel{0};
  MRelaxedAtomic<int32_t> note{48};
};
