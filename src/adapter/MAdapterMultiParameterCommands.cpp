// The adapter's multiparameter element routine and the commands of the
// multiparameter editor and context menu, as model operations (GUI thread).

#include "adapter/MAdapterConverters.h"
#include "adapter/MAdapterEditorServices.h"
#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "foundation/MException.h"
#include "foundation/threads/MFrameworkStatics.h"
#include "foundation/threads/MRandom.h"
#include "plugin/MLockOrder.h"
#include "streams/xml/MClipboard.h"
#include "streams/xml/MXMLItem.h"
#include "values/ValueTexts.h"

#include <algorithm>
#include <memory>

namespace {

// Copy and paste both register this name and must agree on it, or a paste would not find what was
// copied.
constexpr const char* kClipboardFormat = "QuorvaneMultiParameter";

void RenameButtons(MAudioEffectPluginToAudioPluginAdapter& adapter) {
  if (MAdapterEditorServices* services = MAdapterEditorServices::Installed())
    services->UpdateMultiParameterNames(adapter);
}

void RefreshEditors(MAudioEffectPluginToAudioPluginAdapter& adapter) {
  if (MAdapterEditorServices* services = MAdapterEditorServices::Installed())
    services->RefreshMultiParameterEditors(adapter);
}

// The multiparameter's "Enabled" off for the scope of a target change.
class EnabledOff {
 public:
  // Keeps the state it found, so a multiparameter that was already off stays off afterwards.
  // Declare it after the lock guard: it is then destroyed first, and the state comes back while
  // the lock is still held.
  explicit EnabledOff(MPluginParameter& record) : record_(record), saved_(record.asBool.state.Load()) {
    record_.asBool.state = 0;
  }
  ~EnabledOff() { record_.asBool.state = saved_; }
  EnabledOff(const EnabledOff&) = delete;
  EnabledOff& operator=(const EnabledOff&) = delete;

 private:
  MPluginParameter& record_;
  int32_t saved_;
};

}  // namespace

void MAudioEffectPluginToAudioPluginAdapter::StoreMultiParameterElement(int32_t number, MXMLStoreContext& context) {
  if (number < 0 || number >= kMultiParameterCount) return;
  MMultiParameter& mp = multiParameters[number];
  mp.Store(context);
  // After a load the extra records are taken from the targets just read, under the lock because
  // this walks the target list. A save leaves them alone.
  if (context.mode == 0) {
    MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    mp.TakeExtraRecordsFromTargets();
  }
}

// Gives -1 when no services are installed; callers take any negative result as no choice and
// change nothing.
int32_t MAudioEffectPluginToAudioPluginAdapter::SelectParameter(int32_t preselected) {
  MAdapterEditorServices* services = MAdapterEditorServices::Installed();
  return services != nullptr ? services->SelectParameter(*this, nullptr, preselected) : -1;
}

void MAudioEffectPluginToAudioPluginAdapter::ShowError(const MString& message) {
  if (MAdapterEditorServices* services = MAdapterEditorServices::Installed()) services->ShowError(*this, message);
}

void MAudioEffectPluginToAudioPluginAdapter::OnMultiParameterMenuCommand(int32_t number, int32_t command) {
  if (number < 0 || number >= kMultiParameterCount) return;
  // Command 10 attaches a MIDI controller by the one-based name, so number 0 is "Multiparameter
  // 1". Commands 20 to 23 move the multiparameter to positions 0 to 3, and others are ignored.
  if (command == 10) {
    try {
      AttachMIDIController(MString("Multiparameter ") + IntegerToString(number + 1));
    } catch (const MException& e) {
      ShowError(e.GetMessage());
    }
  } else if (command >= 20 && command <= 23) {
    ReorderMultiParameter(number, command - 20);
  }
}

// Moves whole settings between fixed objects by way of XML: all are saved first, the elements are
// shifted, then all are loaded. Loading before the last save would overwrite a multiparameter not
// yet saved.
void MAudioEffectPluginToAudioPluginAdapter::ReorderMultiParameter(int32_t from, int32_t to) {
  from = std::clamp(from, 0, kMultiParameterCount - 1);
  to = std::clamp(to, 0, kMultiParameterCount - 1);
  std::unique_ptr<MXMLItem> elements[kMultiParameterCount];
  for (int32_t i = 0; i < kMultiParameterCount; ++i) {
    elements[i] = std::make_unique<MXMLItem>(MString("MultiParameter"));
    MXMLStoreContext save(1, elements[i].get());
    multiParameters[i].Store(save);
  }
  // The moved element is taken out first and the ones between shift by one to close the gap. With
  // A B C D, from 0 to 2 gives B C A D, and from 3 to 1 gives A D B C.
  std::unique_ptr<MXMLItem> moved = std::move(elements[from]);
  if (from < to)
    for (int32_t i = from; i < to; ++i) elements[i] = std::move(elements[i + 1]);
  else
    for (int32_t i = from; i > to; --i) elements[i] = std::move(elements[i - 1]);
  elements[to] = std::move(moved);
  for (int32_t i = 0; i < kMultiParameterCount; ++i) {
    MXMLStoreContext load(0, elements[i].get());
    multiParameters[i].Store(load);
  }
  RenameButtons(*this);
}

void MAudioEffectPluginToAudioPluginAdapter::CopyMultiParameter(int32_t number) {
  if (number < 0 || number >= kMultiParameterCount) return;
  // Held during the save, so that another thread cannot change the targets halfway through the
  // copy.
  MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
  const uint32_t format = MClipboard::RegisterFormat(MString(kClipboardFormat));
  MXMLItem root(MString("MultiParameter"));
  MXMLStoreContext save(1, &root);
  multiParameters[number].Store(save);
  root.SaveToClipboard(format);
}

void MAudioEffectPluginToAudioPluginAdapter::PasteMultiParameter(int32_t number) {
  if (number < 0 || number >= kMultiParameterCount) return;
  MMultiParameter& mp = multiParameters[number];
  {
    // The lock ends with this block, before the editors are refreshed and the buttons renamed.
    MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    const uint32_t format = MClipboard::RegisterFormat(MString(kClipboardFormat));
    MXMLItem pasted(MString("MultiParameter"));
    pasted.LoadFromClipboard(format);
    // A damaged element must not leave half its settings behind: the
    // multiparameter as it was comes back.
    MXMLItem backup(MString("MultiParameter"));
    // The backup is made after the clipboard has been read and before the multiparameter is
    // touched, so a failure in reading needs no restoring.
    MXMLStoreContext save(1, &backup);
    mp.Store(save);
    try {
      MXMLStoreContext load(0, &pasted);
      mp.Store(load);
    } catch (...) {
      MXMLStoreContext restore(0, &backup);
      mp.Store(restore);
      // The caller still learns of the failure, and the refreshes below are skipped because the
      // multiparameter is as it was.
      throw;
    }
  }
  RefreshEditors(*this);
  RenameButtons(*this);
}

int32_t MAudioEffectPluginToAudioPluginAdapter::AddMultiParameterTarget(int32_t number, int32_t selected) {
  if (number < 0 || number >= kMultiParameterCount) return -1;
  // The choice is made before the lock is taken, so other threads are not held up while the user
  // decides.
  const int32_t chosen = SelectParameter(0);
  if (chosen < 0) return -1;
  MMultiParameter& mp = multiParameters[number];
  int32_t position = selected + 1;
  {
    MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    if (mp.GetTargetCount() >= MMultiParameter::kMaxTargets) return -1;
    EnabledOff off(mp.enabledRecord);
    auto* target = new MMultiParameterParameter();
    target->index = chosen;
    target->name = GetParameterID(chosen);
    target->valueBackup = GetParameter(chosen);
    // The new target goes right after the selected one, and with no selection (-1) to the front.
    // The limit is applied under the lock because the list may have changed during the choice:
    // selected 5 in a list of now 3 targets gives position 3, the end.
    position = std::clamp(position, 0, mp.GetTargetCount());
    mp.InsertTarget(position, target);
  }
  RefreshEditors(*this);
  return position;
}

void MAudioEffectPluginToAudioPluginAdapter::ChangeMultiParameterTarget(int32_t number, int32_t selected) {
  if (number < 0 || number >= kMultiParameterCount) return;
  MMultiParameter& mp = multiParameters[number];
  int32_t preselected = 0;
  {
    MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    if (selected < 0 || selected >= mp.GetTargetCount()) return;
    // Only the index is copied out. A reference to the target must not be kept across the
    // selection, since the lock is released there and the target may be gone.
    preselected = mp.GetTarget(selected).index;
  }
  const int32_t chosen = SelectParameter(preselected);
  if (chosen < 0) return;
  {
    MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    // The count is checked again after the choice. A negative selection was already turned away
    // above.
    if (selected >= mp.GetTargetCount()) return;
    EnabledOff off(mp.enabledRecord);
    MMultiParameterParameter& target = mp.GetTarget(selected);
    target.index = chosen;
    target.name = GetParameterID(chosen);
    target.valueBackup = GetParameter(chosen);
  }
  RefreshEditors(*this);
}

// Fills one bank with random values for the targets and leaves the other settings as they were.
// The plugin is randomized for real, the targets' values are read off, and the saved settings are
// put back.
void MAudioEffectPluginToAudioPluginAdapter::RandomizeMultiParameterBank(int32_t number, int32_t bank) {
  if (number < 0 || number >= kMultiParameterCount) return;
  MMultiParameter& mp = multiParameters[number];
  int32_t banks = 0;
  {
    // A state load on another thread resets the count under this lock.
    MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    // At least 2, which also keeps the division by banks - 1 below from being one by zero.
    banks = std::clamp(mp.bankCount, 2, MMultiParameter::kMaxBankCount);
  }
  if (bank < 0 || bank >= banks) return;

  MXMLItem settings(MString("settings"));
  MXMLStoreContext saveSettings(1, &settings);
  StoreSettings(saveSettings);
  MXMLItem before(MString("MultiParameter"));
  MXMLStoreContext saveBefore(1, &before);
  mp.Store(saveBefore);

  const int32_t n = GenerateRandomSettingsSmart();
  // With n = 4 the full randomization follows in about one case of four; with n = 0 it always
  // does, and the test for 0 comes first because the remainder cannot be taken by it.
  if (n == 0 || uint16_t((MRandom::NextState() >> 16) % uint32_t(n)) == 0) GenerateRandomSettings(1.0);

  MXMLStoreContext loadBefore(0, &before);
  // Randomizing may have changed the multiparameter too, so its own targets and banks come back
  // before the values are read.
  mp.Store(loadBefore);
  {
    MOrderedLockGuard guard(GetMultiParametersGlobalLock(), MLockLevel::MultiParameters);
    for (int32_t i = 0; i < mp.GetTargetCount(); ++i) {
      MMultiParameterParameter& target = mp.GetTarget(i);
      // Limited to 0..1 before it is stored. A target without a parameter keeps the bank value it
      // had.
      if (target.index >= 0) target.banks[bank] = static_cast<float>(LimitToUnit(GetParameter(target.index)));
    }
  }
  MXMLItem after(MString("MultiParameter"));
  MXMLStoreContext saveAfter(1, &after);
  // The multiparameter is saved with its new bank, because restoring the settings below can
  // overwrite it. It must therefore be loaded after the settings and not before.
  mp.Store(saveAfter);
  MXMLStoreContext loadSettings(0, &settings);
  StoreSettings(loadSettings);
  MXMLStoreContext loadAfter(0, &after);
  mp.Store(loadAfter);

  // Moves the value onto the new bank, the banks being spread evenly over 0..1: of three, bank 0
  // is at 0, bank 1 at 0.5 and bank 2 at 1. Applying it makes the result heard at once.
  mp.valueRecord.asFloat.value = double(bank) / double(banks - 1);
  {
    // The target writes take the processing lock first, then the settings
    // lock, as every other application does.
    MOrderedLockGuard processing(processingLock, MLockLevel::Processing);
    MOrderedLockGuard guard(settingsLock, MLockLevel::Settings);
    mp.ApplyValue(false);
  }
  RenameButtons(*this);
}

void MAudioEffectPluginToAudioPluginAdapter::OpenMultiParameterEditor(MOnClickParams& params) {
  MAdapterEditorServices* services = MAdapterEditorServices::Installed();
  int32_t number = -1;
  if (services == nullptr || !services->GetMultiParameterButtonIndex(params.source, number)) return;
  OpenMultiParameterEditor(number);
}

void MAudioEffectPluginToAudioPluginAdapter::OpenMultiParameterEditor(int32_t number) {
  if (number < 0 || number >= kMultiParameterCount) return;
  MMultiParameter& mp = multiParameters[number];
  // While the multiparameter is learning, the click drops its unused targets and does not open the
  // editor.
  if (mp.learning != 0) {
    RemoveUnusedTargets(mp);
    RenameButtons(*this);
    return;
  }
  if (MAdapterEditorServices* services = MAdapterEditorServices::Installed())
    services->OpenMultiParameterEditor(*this, number);
}

void MAudioEffectPluginToAudioPluginAdapter::ProcessPresetsWithAGC(MOnClickParams&) {
  MAdapterEditorServices* services = MAdapterEditorServices::Installed();
  // The services may do the whole job and say so by returning true. Otherwise, or when there are
  // none, the output gain is computed here and a failure is shown to the user.
  if (services != nullptr && services->ProcessPresetsWithAGC(*this)) return;
  try {
    ComputeOptimalOutputGain();
  } catch (const MException& e) {
    ShowError(e.GetMessage());
  }
}
