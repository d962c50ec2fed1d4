// The effect adapter layer's settings document: the adapter's attributes,
// the modulators, multiparameters and active presets as elements, the
// hosted effect's settings under the plug-in's locks, and what a load
// brings up to date after it.

#include "adapter/MAdapterXMLHelpers.h"
#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "adapter/MEffectAdapterLayer.h"
#include "adapter/ParameterMainBase.h"
#include "foundation/MException.h"
#include "foundation/threads/MFrameworkStatics.h"
#include "plugin/MLockOrder.h"
#include "plugin/MPluginEditorView.h"
#include "plugin/MPluginParameterStorage.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <type_traits>

namespace {

// Saves and loads the adapter's settings through one set of routines, where context.mode 0 means
// load and another value means save. Store handles the attributes of the adapter itself and then
// calls StoreSettings, which runs the hosted effect's part and StoreStandardSettings under the
// plug-in's locks. A load ends in ActualiseAfterLoading, which shows the result in the editor or
// hands that over to the GUI thread. StoreLFO and StoreMultiParameters also leave bit masks of the
// elements they met, and GetParametersHeldByDocument reads these to tell which parameter indices
// the document itself holds.
constexpr int32_t kDefaultStoredBlockSize = 256;

const char* const kChannelModeNames[MAudioPlugin::kChannelModeCount] = {
    "Left + Right", "Left", "Right", "Mono", "Stereo", "Mono + Stereo", "Left + Right (neg)", "Surround"};

// A mode outside the table gives an empty text. ChannelModeFromName matches that to no entry, so
// it loads back as mode 0.
MString ChannelModeName(int32_t mode) {
  return mode >= 0 && mode < MAudioPlugin::kChannelModeCount ? MString(kChannelModeNames[mode]) : MString();
}

int32_t ChannelModeFromName(const MString& name) {
  for (int32_t m = 0; m < MAudioPlugin::kChannelModeCount; ++m) {
    // The lengths must agree as well because the table holds names that begin alike: compared over
    // its own four characters only, "Left" would already match entry 0, "Left + Right", instead of
    // entry 1.
    const MString known(kChannelModeNames[m]);
    // Whatever the case.
    if (name.GetLength() == known.GetLength() && MString::CompareRange(name, 0, known, 0, name.GetLength()) == 0)
      return m;
  }
  // An unknown name becomes mode 0, "Left + Right", rather than an error.
  return 0;
}

int32_t ToInt(const MString& text) {
  // The text is parsed as 64 bits and then clamped, so "3000000000" loads as 2147483647 instead of
  // wrapping to a negative number.
  const int64_t v = MString::ToInteger(text, 10);
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// An integer attribute that is left out at its default and loads as its
// default when missing.
void StoreInt(MXMLStoreContext& context, MXMLItem& item, const char* name, int32_t& value, int32_t defaultValue) {
  if (context.mode != 0) {
    // Removing the attribute at the default matters when the element is saved into again: an older
    // value left there would otherwise be loaded in place of the default.
    if (value != defaultValue)
      item.SetAttribute(name, StoredIntegerText(value));
    else
      item.RemoveAttribute(name);
  } else {
    // GetAttribute without a name returns the attribute the HasAttribute call just found, so no
    // other lookup on the item may come between the two.
    value = item.HasAttribute(name) ? ToInt(item.GetAttribute()) : defaultValue;
  }
}

void StoreFlag(MXMLStoreContext& context, MXMLItem& item, const char* name, bool& value) {
  // The flag travels as 0 or 1 with 0 as the default, so false writes nothing, a missing attribute
  // loads as false, and a loaded number other than 0 counts as true.
  int32_t v = value ? 1 : 0;
  StoreInt(context, item, name, v, 0);
  value = v != 0;
}

// The same for fields the audio thread reads: whole-word loads and stores.
void StoreInt(MXMLStoreContext& context, MXMLItem& item, const char* name, MRelaxedAtomic<int32_t>& value,
              int32_t defaultValue) {
  int32_t v = value.Load();
  StoreInt(context, item, name, v, defaultValue);
  // Only a load writes back. A save that did so could overwrite a change another thread made after
  // the value was copied.
  if (context.mode == 0) value = v;
}

// Works on a local copy like the integer form above, so the audio thread sees the old or the new
// flag and no step between.
void StoreFlag(MXMLStoreContext& context, MXMLItem& item, const char* name, MRelaxedAtomic<bool>& value) {
  bool v = value.Load();
  StoreFlag(context, item, name, v);
  if (context.mode == 0) value = v;
}

// An integer attribute that is always written and only read when present.
void StoreAlways(MXMLStoreContext& context, MXMLItem& item, const char* name, int32_t& value) {
  // On a load without the attribute the caller's value stays as it was, so the caller has to pass
  // in a meaningful current value.
  if (context.mode != 0)
    item.SetAttribute(name, StoredIntegerText(value));
  else if (item.HasAttribute(name))
    value = ToInt(item.GetAttribute());
}

// The plug-in lock, and for a load the editor and processing locks after
// it, in the documented order, waited for; released in reverse.
class PluginLocks {
 public:
  // With all false, as for a save, only the plug-in lock is taken and the other two members stay
  // empty. The audio thread can then still get the processing lock while a document is written.
  PluginLocks(MAudioPlugin& plugin, bool all)
      : plugin_(plugin, MLockLevel::Plugin),
        editor_(plugin, MLockLevel::Editor, all),
        processing_(plugin, MLockLevel::Processing, all) {}

 private:
  struct One {
    One(MAudioPlugin& plugin, MLockLevel level, bool take = true) {
      if (!take) return;
      MSynchronizer& lock = level == MLockLevel::Plugin   ? plugin.pluginLock
                            : level == MLockLevel::Editor ? plugin.editorLock
                                                          : plugin.processingLock;
      guard.emplace(lock, level);
    }
    // Empty when the lock was not asked for, in which case the destructor releases nothing.
    std::optional<MOrderedLockGuard> guard;
  };
  // The declaration order of these three members is the locking order, since C++ constructs
  // members in this order and destroys them in reverse. Reordering them would change the lock
  // order whatever the initialiser list says.
  One plugin_;
  One editor_;
  One processing_;
};

}  // namespace

// The order inside matters: the version and channel mode come first, the simple attributes next,
// and StoreSettings last, because on a load it may re-initialise processing and the fields above
// have to hold their loaded values by then.
void MEffectAdapterLayer::Store(MXMLStoreContext& context) {
  CallGuardedStore("MAudioEffectPluginToAudioPluginAdapter::Store", context, [&] {
    MXMLItem& item = *context.current;
    MAudioEffectPluginToAudioPluginAdapter& self = Self();
    const bool loading = context.mode == 0;
    // Done before anything is read, because the load replaces or resets the multiparameters'
    // targets further down.
    if (loading)
      for (int32_t n = 0; n < MAudioEffectPluginToAudioPluginAdapter::kMultiParameterCount; ++n)
        self.ReleaseMultiParameterEditor(n);

    if (!loading) {
      // The settings put some forty attributes on the element, one by one:
      // room for them at once spares the list its regrowths.
      item.ReserveAttributes(item.GetAttributeCount() + 40);
      // Written as a plain decimal number: 0x070A00, version 7.10.0, appears as 461312, and the
      // load parses it in base 10. After a load this is the loaded document's version, so a later
      // save repeats that one.
      item.SetIntAttribute("Version", stateVersion);
      item.SetAttribute("ChannelMode", ChannelModeName(requestedChannelMode));
    } else {
      // A document without a version counts as 5.3.0, the legacy version.
      stateVersion =
          item.HasAttribute("Version") ? uint32_t(MString::ToInteger(item.GetAttribute(), 10)) : kLegacyStateVersion;
      if (item.HasAttribute("ChannelMode")) requestedChannelMode = ChannelModeFromName(item.GetAttribute());
    }
    // Mode 7 is "Surround", the last entry of the names table. Only this mode has channel flags,
    // stored as one digit for each channel, for example "11000000" for the first two of eight.
    if (requestedChannelMode == 7) {
      if (!loading) {
        MString flags;
        for (bool on : requestedSurroundChannels) flags = flags + MString(on ? "1" : "0");
        item.SetAttribute("SurroundChannelsEnable", flags);
      } else if (item.HasAttribute("SurroundChannelsEnable")) {
        const MString flags = item.GetAttribute();
        // Reads at most eight digits. A shorter text leaves the remaining channels as they were,
        // and a character other than '0' switches its channel on.
        for (int32_t i = 0; i < flags.GetLength() && i < 8; ++i) requestedSurroundChannels[i] = flags.GetChar(i) != '0';
      }
    }
    // This attribute is read after ChannelMode and so wins over it when a document has both: a
    // non-zero number selects surround, and 0 selects mode 0 even if the name said something else.
    if (loading && item.HasAttribute("EnableSurroundProcessing"))
      requestedChannelMode = ToInt(item.GetAttribute()) != 0 ? 7 : 0;
    // Surround needs at least three channels per bus. The check follows both ways of selecting
    // mode 7, so neither can bring it in on a narrower bus.
    if (requestedChannelMode == 7 && channelsPerBus < 3) requestedChannelMode = 0;

    StoreFlag(context, item, "ControllersEnabled", controllersEnabled);
    StoreFlag(context, item, "NoteControllersEnabled", noteControllersEnabled);
    // When the document lacks this element, a load gets a newly added empty one, and the three
    // settings below fall back to off, 0 and 0.
    MXMLItem& presetController = *item.GetOrAddSubItem("PreviousNextPresetController");
    StoreFlag(context, presetController, "Enabled", presetChangeController.enabled);
    StoreInt(context, presetController, "Controller", presetChangeController.controller, 0);
    StoreInt(context, presetController, "Channel", presetChangeController.channel, 0);
    bool bypass = bypassed;
    StoreFlag(context, item, "Bypass", bypass);
    bypassed = bypass;
    // The document's default of 256 differs from the member's initial 32. A new plug-in therefore
    // writes "32" explicitly, while a document without the attribute loads as 256, so changing the
    // constant would change how such documents load.
    StoreInt(context, item, "MaxLFOBlockSize", modulationBlockSize, kDefaultStoredBlockSize);
    StoreSettings(context);
  });
}

// Splits the work around the locks: the effect's PrepareLoad and FinishLoad, the base class's
// Store and the editor update run outside the scope that holds them. Only what changes or reads
// the live settings is inside, which limits how long the audio thread finds the processing lock
// busy.
void MEffectAdapterLayer::StoreSettings(MXMLStoreContext& context) {
  CallGuardedStore("MAudioEffectPluginToAudioPluginAdapter::StoreSettings", context, [&] {
    const bool loading = context.mode == 0;
    if (loading && effect_ != nullptr) effect_->PrepareLoad(*context.current);
    {
      PluginLocks locks(*this, loading);
      if (effect_ != nullptr) {
        if (loading)
          effect_->Load(*context.current);
        else
          effect_->Save(*context.current);
      }
      // Runs after the effect has loaded, and still under the same locks, so other holders of
      // these locks do not see the effect's new settings beside the old modulators and
      // multiparameters.
      StoreStandardSettings(context);
      if (loading) {
        // Needs both the effect's and the drivers' loaded values, so it follows the two.
        // Processing is re-initialised after it, but not here for a load marked as host state.
        UpdateEffectParameters();
        if (!context.hostState) ReinitialiseAfterLoad();
      }
    }
    if (loading && effect_ != nullptr) effect_->FinishLoad();
    MAudioPlugin::Store(context);
    // Last, since it shows the loaded state in the editor and the base class's part has to be
    // loaded by then too.
    if (loading) ActualiseAfterLoading();
  });
}

void MEffectAdapterLayer::StoreStandardSettings(MXMLStoreContext& context) {
  CallGuardedStore("MAudioEffectPluginToAudioPluginAdapter::StoreStandardSettings", context, [&] {
    StoreLFO(context);
    StoreControllers(context);
    StoreMultiParameters(context);
    StoreActivePresets(context);
    // The index passes through a local. If a load finds no attribute, the current preset is simply
    // set again.
    int32_t index = pluginPresets.GetCurrentPreset();
    StoreCurrentPresetIndex(index, context);
    // -1 is the lowest index let through, so a document holding -5 selects -1.
    pluginPresets.SetCurrentPreset(std::max(-1, index));
    MXMLItem& item = *context.current;
    MBlockRampState& state = Self().effectState.rampState;
    int32_t sinc = state.sinc.Load();
    StoreAlways(context, item, "Sinc", sinc);
    // Reduced to 0 or 1, so a document holding 2 loads as 1; the phase setting below keeps its
    // number as it is.
    state.sinc = sinc != 0 ? 1 : 0;
    int32_t synchronize = state.synchronizePhase.Load();
    StoreAlways(context, item, "SynchronizePhase", synchronize);
    state.synchronizePhase = synchronize;
  });
}

void MEffectAdapterLayer::StoreCurrentPresetIndex(int32_t& index, MXMLStoreContext& context) {
  StoreAlways(context, *context.current, "CurrentPresetIndex", index);
}

namespace {

// Whether a driver with these targets is worth an element: more than one
// target, or one that is switched on.
template <class Container>
bool WorthStoring(Container& driver) {
  // A driver whose single target is off gets no element, so that target's settings are not kept
  // and a load resets the driver. Two targets are stored even when both are off. The count is
  // tested first, so GetTarget(0) is not called on a driver without targets.
  const int32_t count = driver.GetTargetCount();
  return count > 1 || (count == 1 && driver.GetTarget(0).enabled != 0);
}

}  // namespace

// Goes through the modulators by number and gives each one worth storing its own sub-element. A
// load resets those without an element, so nothing of the previous settings survives it.
void MEffectAdapterLayer::StoreLFO(MXMLStoreContext& context) {
  CallGuardedStore("MAudioEffectPluginToAudioPluginAdapter::StoreLFO", context, [&] {
    MXMLItem& e = *context.current->GetOrAddSubItem("LFOs");
    MAudioEffectPluginToAudioPluginAdapter& self = Self();
    // Collected locally and published once after the loop, so a reader on another thread sees the
    // old mask or the complete new one, never a half-built one.
    uint32_t inDocument = 0;
    for (int32_t i = 0; i < MAudioEffectPluginToAudioPluginAdapter::kModulatorCount; ++i) {
      // An empty list (the usual one) names no element.
      if (e.GetSubItemCount() == 0 && (context.mode == 0 || !WorthStoring(self.modulators[i]))) {
        if (context.mode == 0) ResetModulator(i);
        continue;
      }
      // Element names count from 0, so the first modulator is "LFO0", while the automation block
      // prefixes in LearnDocumentRoles count from 1 ("LFO 1"). The two must not be mixed up.
      const MString name = MString("LFO") + IntegerToString(i);
      if (context.mode != 0) {
        // The old element goes before the worth is tested, so saving into a document that already
        // has one neither doubles it nor keeps a modulator that is no longer worth storing.
        if (e.HasSubItem(name)) MXMLItem::Delete(e.GetSubItem());
        if (!WorthStoring(self.modulators[i])) continue;
        // The new element is created with the list as its parent and belongs to it, so it is not
        // deleted here.
        MXMLStoreContext child(context.mode, new MXMLItem(&e, name));
        StoreModulatorElement(i, child);
        // One bit for each number: modulators 0 and 2 stored give 1 + 4 = 5.
        inDocument |= 1u << i;
      } else if (e.HasSubItem(name)) {
        MXMLStoreContext child(0, e.GetSubItem());
        StoreModulatorElement(i, child);
        inDocument |= 1u << i;
      } else {
        ResetModulator(i);
      }
    }
    modulatorsInDocument.store(inDocument, std::memory_order_relaxed);
    if (context.mode != 0) {
      if (modulationEnabled)
        e.RemoveAttribute("Enabled");
      else
        e.SetAttribute("Enabled", "0");
    } else {
      // Modulation is on unless the document says otherwise; only a number equal to 0 switches it
      // off.
      modulationEnabled = !e.HasAttribute("Enabled") || ToInt(e.GetAttribute()) != 0;
    }
  });
}

// Follows the same steps as StoreLFO, with the mask kept for the multiparameters and no switch for
// the whole list.
void MEffectAdapterLayer::StoreMultiParameters(MXMLStoreContext& context) {
  CallGuardedStore("MAudioEffectPluginToAudioPluginAdapter::StoreMultiParameters", context, [&] {
    MXMLItem& e = *context.current->GetOrAddSubItem("MultiParameters");
    MAudioEffectPluginToAudioPluginAdapter& self = Self();
    uint32_t inDocument = 0;
    // The element count is looked at anew in each round. On a save into an empty list the short
    // way ends once the first element has been added, and later numbers take the full path.
    for (int32_t i = 0; i < MAudioEffectPluginToAudioPluginAdapter::kMultiParameterCount; ++i) {
      // An empty list (the usual one) names no element.
      if (e.GetSubItemCount() == 0 && (context.mode == 0 || !WorthStoring(self.multiParameters[i]))) {
        if (context.mode == 0) ResetMultiParameter(i);
        continue;
      }
      const MString name = MString("MultiParameter") + IntegerToString(i);
      if (context.mode != 0) {
        if (e.HasSubItem(name)) MXMLItem::Delete(e.GetSubItem());
        if (!WorthStoring(self.multiParameters[i])) continue;
        MXMLStoreContext child(context.mode, new MXMLItem(&e, name));
        StoreMultiParameterElement(i, child);
        inDocument |= 1u << i;
      } else if (e.HasSubItem(name)) {
        MXMLStoreContext child(0, e.GetSubItem());
        StoreMultiParameterElement(i, child);
        inDocument |= 1u << i;
      } else {
        ResetMultiParameter(i);
      }
    }
    multiParametersInDocument.store(inDocument, std::memory_order_relaxed);
  });
}

// Holds the modulators' lock for the whole exchange of targets. During StoreSettings this nests
// inside the plug-in's locks, so code that holds the modulators' lock must not then wait for one
// of those.
void MEffectAdapterLayer::StoreModulatorElement(int32_t number, MXMLStoreContext& context) {
  MAdapterLFO& m = Self().modulators[number];
  MOrderedLockGuard guard(GetModulatorsGlobalLock(), MLockLevel::Modulators);
  MLFO::StoreTargets(context, m.targets, "Parameter", true, this);
  if (context.mode == 0) {
    // An element without targets still leaves one default target, so the modulator has a first row
    // for PointFirstRow. The converters are set after that, so the added target gets one too.
    if (m.GetTargetCount() == 0) m.AddTarget(new MLFOParameter());
    m.SetAllTargetConverters();
    m.PointFirstRow();
  }
}

void MEffectAdapterLayer::ResetModulator(int32_t number) { Self().modulators[number].ResetSettings(); }

// The multiparameters' counterpart of StoreModulatorElement, under their own lock and with the
// same guarantee of at least one target after a load.
void MEffectAdapterLayer::StoreMultiParameterElement(int32_t number, MXMLStoreContext& context) {
  MMultiParameter& mp = Self().multiParameters[number];
  MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
  MMultiParameter::StoreTargets(context, mp.targets, "Parameter", true, mp);
  if (context.mode == 0) {
    if (mp.GetTargetCount() == 0) mp.AddTarget(new MMultiParameterParameter());
    mp.SetAllTargetConverters();
    mp.PointFirstRow();
  }
}

void MEffectAdapterLayer::ResetMultiParameter(int32_t number) { Self().multiParameters[number].Reset(); }

void MEffectAdapterLayer::StoreActivePresets(MXMLStoreContext& context) {
  CallGuardedStore("MAudioEffectPluginToAudioPluginAdapter::StoreActivePresets", context, [&] {
    MXMLItem& item = *context.current;
    const MString name("ActivePreset");
    MXMLItem* found = FindSubItemByName(item, name);
    // A load without the element switches the edit state on and leaves currentActivePreset alone.
    // Only a save goes on to create the element.
    if (context.mode == 0 && found == nullptr) {
      activePresetsEdit = true;
      return;
    }
    MXMLItem& a = found != nullptr ? *found : *new MXMLItem(&item, name);
    StoreFlag(context, a, "Edit", activePresetsEdit);
    StoreInt(context, a, "CurrentActivePreset", currentActivePreset, 0);
    // The list may be read after the state, so only the lower end is known
    // here; loading checks the upper one.
    if (context.mode == 0 && currentActivePreset < 0) currentActivePreset = 0;
  });
}

// Threads and the GUI thread's mailbox: docs/threads.md.
void MEffectAdapterLayer::ActualiseAfterLoading() {
  // The hand-over happens only when an editor exists and this is not its thread. Without an editor
  // the code goes straight on, and ShowActivePresetsEdit then returns without doing anything.
  CallGuarded("MAudioEffectPluginToAudioPluginAdapter::ActualiseAfterLoading", [&] {
    // A load on another thread (a host's state call) leaves the controls to
    // the GUI thread: the base Store's refresh updates the editor there, and
    // its next idle call or timer shows the loaded edit state and binds the
    // driver windows anew.
    Self().ReloadDriverEditorsAfterLoad();
    if (GetEditor() != nullptr && !IsEditorThread()) {
      // The state is stored before the post, so the hand-off finds it; the release order pairs
      // with the exchange in RunActivePresetsEditShow.
      pendingActivePresetsEdit_.store(activePresetsEdit ? 1 : 0, std::memory_order_release);
      activePresetsEditShow_.Post();
      return;
    }
    if (GetEditor() != nullptr) GetEditor()->Update();
    ActualiseActivePresetsAfterLoading();
  });
}

void MEffectAdapterLayer::ActualiseActivePresetsAfterLoading() { ShowActivePresetsEdit(activePresetsEdit); }

void MEffectAdapterLayer::RunActivePresetsEditShow(void* layer, uintptr_t) {
  auto& self = *static_cast<MEffectAdapterLayer*>(layer);
  // Takes the request and clears it in one step. If two loads come in before this runs, the later
  // state is shown once, and a further run finds -1 and does nothing.
  const int8_t edit = self.pendingActivePresetsEdit_.exchange(-1, std::memory_order_acq_rel);
  if (edit >= 0) self.ShowActivePresetsEdit(edit != 0);
}

void MEffectAdapterLayer::ShowActivePresetsEdit(bool edit) {
  CallGuarded("MAudioEffectPluginToAudioPluginAdapter::ActualiseActivePresetsAfterLoading", [&] {
    // Without an editor or a bound top panel nothing is shown, and appliedActivePresetsEdit keeps
    // the state that was last really applied.
    if (GetEditor() == nullptr || topPanel == nullptr) return;
    topPanel->ApplyActivePresetsEdit(edit);
    appliedActivePresetsEdit = edit;
    GetEditor()->Update();
    topPanel->RefreshSelector();
  });
}

// Returns the first parameter index of each multiparameter that has an automation block, in
// ascending order and not in multiparameter order; those without a block are left out.
std::vector<int32_t> MAudioEffectPluginToAudioPluginAdapter::GetDrivingParameters() {
  std::vector<int32_t> driving;
  for (MMultiParameter& multiParameter : multiParameters)
    if (multiParameter.automationBlock != nullptr) driving.push_back(multiParameter.automationBlock->firstIndex);
  std::sort(driving.begin(), driving.end());
  return driving;
}

// What a block is to the document (GetParametersHeldByDocument): the kind
// in the high byte, which one below. A modulator's or multiparameter's
// element holds it (its shape as its generator tells), written while it
// drives something. The records of its targets 2 to 4 and a controller's
// records are held to the document's digits (kHeldToDigits) while the
// document has the target or the controller: the host values refine them,
// the document's own value winning where they disagree.
namespace {
// Example for kExtra: multiparameter 2, counted from 0, is driver 4 + 2 = 6, and its target 3
// gives 6 * 4 + 1 = 25, so the role is 0x119. Dividing 25 by 4 gives back driver 6, remainder 1.
enum DocumentRoleKind : uint16_t {
  kOther = 0,
  kExtra = 0x100,  // low byte: driver (4 and up: multiparameters) * 4 + target - 2
  kModulatorRecord = 0x200,
  kModulatorBlock = 0x300,
  kMulti = 0x400,
  kController = 0x500,
  kNoteController = 0x600,
};
}  // namespace

void MAudioEffectPluginToAudioPluginAdapter::LearnDocumentRoles() {
  // The table is rebuilt only when the automation layout has changed, since the block and record
  // comparisons below are too many to repeat for each query.
  if (documentRolesLayout_ == GetAutomationLayoutVersion()) return;
  documentRolesLayout_ = GetAutomationLayoutVersion();
  documentRoles_.clear();
  // Finds which extra target a record belongs to by comparing addresses, not names: 0 stands for
  // target 2, and -1 means none. A null record matches nothing.
  const auto extra = [](const MPluginParameter* record, auto& driver) {
    for (int32_t k = 0; k < std::remove_reference_t<decltype(driver)>::kExtraTargets; ++k)
      if (record == &driver.extraValue[k] || record == &driver.extraMaxValue[k] || record == &driver.extraRange[k])
        return k;
    return -1;
  };
  for (int32_t b = 0; b < GetAutomationAdapterCount(); ++b) {
    AutomationAdapter* block = GetAutomationAdapterAt(b);
    const MPluginParameter* record = block->GetOwnRecord();
    uint16_t role = kOther;
    // Adds the block's run once its role is final. Blocks without a role, temporary ones and those
    // without an index are skipped, which is why kOther never enters the table.
    const auto keep = [&] {
      const int32_t first = block->firstIndex;
      if (role == kOther || block->temporary || first < 0) return;
      // Blocks of one role side by side are one run.
      const int32_t end = first + std::max(0, block->count);
      // Joins a run only to the last entry: indices 10 to 11 followed by 11 to 12 with the same
      // role become 10 to 12, the end being exclusive.
      if (!documentRoles_.empty() && documentRoles_.back().role == role && documentRoles_.back().end == first)
        documentRoles_.back().end = end;
      else
        documentRoles_.push_back({first, end, role});
    };
    for (int32_t i = 0; i < kModulatorCount; ++i)
      if (block->blockPrefix == MString("LFO ") + IntegerToString(i + 1)) {
        const int32_t k = record != nullptr ? extra(record, modulators[i]) : -1;
        // A block without a record of its own is the modulator's shape block; one with a record is
        // either an extra target's or the modulator's own.
        role = record == nullptr ? uint16_t(kModulatorBlock | i)
               : k >= 0          ? uint16_t(kExtra | (i * 4 + k))
                                 : uint16_t(kModulatorRecord | i);
      }
    for (int32_t i = 0; i < kMultiParameterCount; ++i)
      if (block->blockPrefix == MString("MultiParameter ") + IntegerToString(i + 1) ||
          block == multiParameters[i].automationBlock) {
        const int32_t k = extra(record, multiParameters[i]);
        role = k >= 0 ? uint16_t(kExtra | ((kModulatorCount + i) * 4 + k)) : uint16_t(kMulti | i);
      }
    // Controllers are recognised by their records alone, so a block without one is finished here.
    if (record == nullptr) {
      keep();
      continue;
    }
    // A match here or among the note controllers replaces a role set earlier in the round, so the
    // order of these loops decides if a block fits more than one.
    for (int32_t i = 0; i < MController::kCount; ++i) {
      const MController& c = controllers[i];
      if (record == &c.enabledRecord || record == &c.valueRecord || record == &c.maxValueRecord ||
          record == &c.rangeRecord || record == &c.invertRecord)
        role = uint16_t(kController | i);
    }
    for (int32_t i = 0; i < MNoteController::kCount; ++i) {
      const MNoteController& c = noteControllers[i];
      if (record == &c.enabledRecord || record == &c.valueRecord || record == &c.maxValueRecord)
        role = uint16_t(kNoteController | i);
    }
    keep();
  }
}

// The base class fills the list first, and the runs learned from the layout then overwrite their
// own indices. The runs are cached, but the target counts, switches and document masks are read on
// each call, so the answer follows the current settings.
void MAudioEffectPluginToAudioPluginAdapter::GetParametersHeldByDocument(std::vector<uint8_t>& held) {
  MAudioPlugin::GetParametersHeldByDocument(held);
  CallGuarded("MAudioEffectPluginToAudioPluginAdapter::GetParametersHeldByDocument", [&] {
    const int32_t n = int32_t(held.size());
    LearnDocumentRoles();
    for (const DocumentRole& entry : documentRoles_) {
      const uint16_t role = entry.role;
      const int32_t first = entry.first;
      // The list may be shorter than the layout, so a run is cut at its end, and one that starts
      // beyond it is skipped.
      const int32_t last = std::min(n, entry.end);
      if (first >= n) continue;
      const uint32_t i = role & 0xFFu;
      const auto on = [](const MPluginParameter& enabled) { return enabled.asBool.state.Load() != 0; };
      const auto targets = [&](uint32_t driver) {
        return driver < uint32_t(kModulatorCount)
                   ? modulators[driver].GetTargetCount()
                   : multiParameters[driver - uint32_t(kModulatorCount)].GetTargetCount();
      };
      // What is written over the run: 0 for not held, 1 for held, kHeldToDigits for held to the
      // document's digits, and -1 to leave the base class's answer in place.
      int32_t whole = 0;
      switch (role & 0xFF00u) {
        case kExtra:
          // With i = 25 this asks whether driver 6 has more than 1 + 1 = 2 targets, that is,
          // whether its target 3 exists.
          whole = targets(i / 4) > int32_t(i % 4) + 1 ? kHeldToDigits : 0;
          break;
        case kController:
          whole = on(controllers[i].enabledRecord) ? kHeldToDigits : 0;
          break;
        case kNoteController:
          whole = on(noteControllers[i].enabledRecord) ? kHeldToDigits : 0;
          break;
        case kModulatorRecord:
          whole = int32_t((modulatorsInDocument.load(std::memory_order_relaxed) >> i) & 1u);
          break;
        case kModulatorBlock:
          // As the block says, while the element is there.
          whole = (modulatorsInDocument.load(std::memory_order_relaxed) >> i) & 1u ? -1 : 0;
          break;
        case kMulti:
          whole = int32_t((multiParametersInDocument.load(std::memory_order_relaxed) >> i) & 1u);
          break;
        default:
          break;
      }
      if (whole >= 0)
        for (int32_t index = first; index < last; ++index) held[size_t(index)] = uint8_t(whole);
    }
  });
}
