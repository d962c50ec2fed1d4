#pragma once
// The preset manager of one preset type T: it binds the subject (the owner,
// whose settings a preset holds), the type's presets file and the controls
// that show them. The file is the store: every operation reads it afresh,
// and only the current preset index is remembered between operations.
//
// What differs per type is the step that moves settings between a plain
// "preset" element and the subject: MPresetKind<T> (MPresetBase.h), which
// T's owner specialises.
//
// Threads: the GUI thread (preset bars, menus, windows), and the plug-in's
// random-settings operations for mixing. The change event is posted to the
// global event processor and delivered later on the GUI thread.

#include "foundation/MDateTime.h"
#include "foundation/MException.h"
#include "foundation/MObject.h"
#include "foundation/MString.h"
#include "foundation/threads/MEvent.h"
#include "presets/MPresetBarServices.h"
#include "presets/MPresetBase.h"
#include "presets/MPresetManagerBase.h"
#include "presets/MPresetMixer.h"
#include "presets/MPresetPacking.h"
#include "presets/MPresetStore.h"
#include "presets/MPresetTree.h"
#include "presets/MPresetUserInterface.h"
#include "streams/xml/MXMLItem.h"

#include <cstdint>
#include <type_traits>

class MCaptionButton;

// Whether preset type T's kind has a re-save step, with the requesting
// control or without it.
template <class T>
concept MPresetKindResavesFor = requires(MPresetManagerT<T>& m, MXMLItem& e, uint32_t n, MObject* c) {
  MPresetKind<T>::Resave(m, e, n, c);
};
template <class T>
concept MPresetKindResavesAlone = requires(MPresetManagerT<T>& m, MXMLItem& e, uint32_t n) {
  MPresetKind<T>::Resave(m, e, n);
};
template <class T>
concept MPresetKindResaves = MPresetKindResavesFor<T> || MPresetKindResavesAlone<T>;

template <class T>
class MPresetManagerT : public MPresetManagerBase {
 public:
  using PresetTree = MPresetTree;
  using Kind = MPresetKind<T>;
  using ChangeEvent = MEvent<MOnNotifyParams, MHandlerNoAdditionals>;

  static constexpr int32_t kDefaultExchangeInterval = 7;  // days

  MPresetManagerT() = default;
  // Deletes an owned preset window first.
  ~MPresetManagerT() override { SetPresetWindow(nullptr); }
  MPresetManagerT(const MPresetManagerT&) = delete;
  MPresetManagerT& operator=(const MPresetManagerT&) = delete;

  T* GetOwner() const { return owner_; }
  void SetOwner(T* owner) { owner_ = owner; }
  // Updated (MControl::Update) after every load; may be null.
  MObject* GetView() const { return view_; }
  void SetView(MObject* view) { view_ = view; }
  // Empty: this type takes no part in the online exchange.
  const MString& GetExchangeAddress() const { return exchangeAddress_; }
  void SetExchangeAddress(const MString& address) { exchangeAddress_ = address; }
  int32_t GetExchangeInterval() const { return exchangeInterval_; }
  void SetExchangeInterval(int32_t days) { exchangeInterval_ = days; }
  ChangeEvent& GetChangeEvent() { return changeEvent_; }
  MObject* GetPresetButton() const { return presetButton_; }
  void SetPresetButton(MObject* button) { presetButton_ = button; }
  // A remembered position in the file's preset order; may be -1 or beyond
  // the end, which every operation copes with.
  int32_t GetCurrentPreset() const { return currentPreset_; }
  void SetCurrentPreset(int32_t index) { currentPreset_ = index; }

  // The open preset window (deleted through its virtual destructor).
  // Storing another deletes the held one while the manager owns it.
  MObject* GetPresetWindow() const { return presetWindow_; }
  void SetPresetWindow(MObject* window) {
    MObject* old = presetWindow_;
    presetWindow_ = window;
    if (old != nullptr && old != window && ownsPresetWindow_) delete old;
  }
  bool GetOwnsPresetWindow() const { return ownsPresetWindow_; }
  void SetOwnsPresetWindow(bool owns) { ownsPresetWindow_ = owns; }

  // The kind's load and re-save steps. A kind's step takes the requesting
  // control only when it uses one, so that kinds of the processing side
  // need not name a control.
  static bool KindLoad(MPresetManagerT& manager, MXMLItem& plain, MObject* requester) {
    if constexpr (requires { Kind::Load(manager, plain, requester); })
      return Kind::Load(manager, plain, requester);
    else
      return Kind::Load(manager, plain);
  }
  static bool KindResave(MPresetManagerT& manager, MXMLItem& preset, uint32_t presetCount,
                         MObject* requester) requires MPresetKindResaves<T> {
    if constexpr (MPresetKindResavesFor<T>)
      return Kind::Resave(manager, preset, presetCount, requester);
    else
      return Kind::Resave(manager, preset, presetCount);
  }

  // --- loading ---------------------------------------------------------------

  // Loads a preset element (unpacked first when packed) into the subject;
  // on success posts the change event and updates the view. Throws the
  // decoder's MException for a damaged payload (nothing loaded or posted)
  // and whatever the kind's load throws.
  bool LoadPreset(MXMLItem& element, MObject* requester) {
    bool loaded;
    if (HasPresetAttribute(element, "compressed")) {
      MXMLItem plain{MString()};
      UnpackPreset(element, plain);
      loaded = KindLoad(*this, plain, requester);
    } else {
      loaded = KindLoad(*this, element, requester);
    }
    if (!loaded) return false;
    NotifyLoaded();
    return true;
  }
  // The names of the same load for the whole-plug-in and MIDI-controller
  // types.
  bool LoadCompressedPreset(MXMLItem& element, MObject* requester) { return LoadPreset(element, requester); }
  bool LoadPresetElement(MXMLItem& element, MObject* requester) { return LoadPreset(element, requester); }

  // Loads a preset drawn at random from the whole file and makes it
  // current; false when the file cannot be read or holds no preset.
  bool LoadRandomPreset(MObject* requester) {
    MXMLItem root{MString()};
    MPresetItemList list;
    if (!ReadPresetList(root, list) || list.IsEmpty()) return false;
    const int32_t index = int32_t(MPresetMixer::Draw() % uint32_t(list.GetCount()));
    LoadPreset(*list[index], requester);
    currentPreset_ = index;
    return true;
  }

  // Crossbreeds presets of the file (MPresetMixer) and applies the result;
  // 0 when nothing was applied. Neither the file nor the current index
  // changes. `count`, when given, receives how many presets the applied
  // result mixed (0 when none was applied).
  uint32_t RandomizeByMixingPresets(int32_t* count = nullptr) {
    if (count != nullptr) *count = 0;
    MXMLItem mixed{MString()};
    int32_t used = 0;
    if (!MPresetMixer::MixFromFile(GetPresetsFilePath(), GetRootName(), mixed, &used)) return 0;
    if (!ApplyMixed(mixed)) return 0;
    if (count != nullptr) *count = used;
    NotifyLoaded();
    return 1;
  }
  // The same operation under the name of the framework-side types.
  uint32_t RandomizeFromPresets() { return RandomizeByMixingPresets(); }

  // --- stepping and loading by index ------------------------------------------

  // Loads the preset step places after (before) the current one, wrapping;
  // the load's own result is not looked at. False, index unchanged, when
  // the file cannot be read or holds no preset.
  bool StepPreset(int32_t step, MObject* requester) {
    MXMLItem root{MString()};
    MPresetItemList list;
    if (!ReadPresetList(root, list) || list.IsEmpty()) return false;
    const int32_t index = StepIndex(currentPreset_, step, list.GetCount());
    LoadPreset(*list[index], requester);
    currentPreset_ = index;
    return true;
  }

  // 0 when the file cannot be read.
  int32_t GetPresetCount() {
    MXMLItem root{MString()};
    MPresetItemList list;
    if (!ReadPresetList(root, list)) return 0;
    return list.GetCount();
  }

  // False, nothing loaded, for an index outside the file's presets.
  bool LoadPresetByIndex(MObject* requester, int32_t index) {
    MXMLItem root{MString()};
    MPresetItemList list;
    if (!ReadPresetList(root, list) || index < 0 || index >= list.GetCount()) return false;
    LoadPreset(*list[index], requester);
    currentPreset_ = index;
    return true;
  }

  // Stores the subject's settings into the current preset, keeping its
  // name and other attributes, and writes the file (packed). False, file
  // unchanged, when it cannot be read or the current index is outside it.
  bool ResaveCurrentPreset(MObject* requester) {
    MXMLItem root{MString()};
    MPresetItemList list;
    if (!ReadPresetList(root, list)) return false;
    if (currentPreset_ < 0 || currentPreset_ >= list.GetCount()) return false;
    MXMLItem& preset = *list[currentPreset_];
    KeepPlainAttributes(preset);
    preset.DeleteSubItems();
    preset.value.Clear();
    preset.RemoveAttribute("compressed");
    if (!KindResave(*this, preset, uint32_t(list.GetCount()), requester)) return false;
    PackPresets(root);
    MPresetStore::Write(root, GetPresetsFilePath());
    return true;
  }

  // Handlers of a preset bar's previous and next buttons.
  void OnPreviousPreset(MOnNotifyParams& params) {
    StepPreset(-1, MPresetUserInterface::Get().GetControl(params.source));
  }
  void OnNextPreset(MOnNotifyParams& params) { StepPreset(+1, MPresetUserInterface::Get().GetControl(params.source)); }

  // --- preset bar -----------------------------------------------------------------
  // Bodies in the preset editor (MPresetBarServices<T>); without it no bar
  // is built (null) and the handlers do nothing.
  using BarServices = MPresetBarServices<T>;
  using CaptionClickParams = MOnItemParams<MCaptionButton*>;

  // "presetbutton", then with withCaptionAndArrows "presetprevious" and
  // "presetnext", in the host's caption; the last ends the group. openMenu:
  // the Presets button pops up the preset menu. Returns the Presets button.
  MCaptionButton* CreatePresetButtons(MObject* host, bool withCaptionAndArrows, bool openMenu) {
    const BarServices* bar = BarServices::Get();
    return bar != nullptr && host != nullptr
               ? bar->createPresetButtons(*this, *host, withCaptionAndArrows, openMenu).template Get<MCaptionButton>()
               : nullptr;
  }
  // "Random", ending its group; made just before CreatePresetButtons.
  MCaptionButton* CreateRandomButton(MObject* host) {
    const BarServices* bar = BarServices::Get();
    return bar != nullptr && host != nullptr ? bar->createRandomButton(*this, *host).template Get<MCaptionButton>()
                                             : nullptr;
  }
  // Ctrl held: a random preset; else a new preset window.
  void OnPresetsButton(CaptionClickParams& params) {
    if (const BarServices* bar = BarServices::Get()) bar->onPresetsButton(*this, params);
  }
  void OnPresetMenuButton(CaptionClickParams& params) {
    if (const BarServices* bar = BarServices::Get()) bar->onPresetMenuButton(*this, params);
  }
  void OnPreviousButton(CaptionClickParams& params) {
    if (const BarServices* bar = BarServices::Get()) bar->onStepButton(*this, params, -1);
  }
  void OnNextButton(CaptionClickParams& params) {
    if (const BarServices* bar = BarServices::Get()) bar->onStepButton(*this, params, +1);
  }
  void OnRandomButton(CaptionClickParams&) { RandomizeFromPresets(); }
  // A new preset window for the control, replacing the one held.
  void ShowPresetWindow(MObject* control) {
    if (const BarServices* bar = BarServices::Get()) bar->showPresetWindow(*this, control);
  }
  // True when the caller is to open the preset window.
  bool ShowPresetMenu(MObject* anchor, const MString& firstDescription, const MString& secondDescription) {
    const BarServices* bar = BarServices::Get();
    return bar != nullptr && bar->showPresetMenu(*this, anchor, firstDescription, secondDescription);
  }

  // --- saving -------------------------------------------------------------------

  // Appends a new preset, filled by the kind's store step, as the last
  // child of the file's root element and writes the file (packed). Nothing
  // is written when the store step is cancelled. A file that is there but
  // cannot be read is kept aside first (reported in the outcome), never
  // written over. The current index does not change.
  MPresetSaveOutcome SaveNewPreset() {
    MPresetSaveOutcome outcome;
    const MString path = GetPresetsFilePath();
    MXMLItem root(GetRootName());
    const MPresetStore::ReadResult read = MPresetStore::Read(path, root);
    MXMLItem* preset = new MXMLItem(&root, "preset");
    if (!Kind::Store(*this, *preset)) return outcome;
    if (read == MPresetStore::ReadResult::kUnreadable) outcome.keptUnreadableFile = MPresetStore::SetAside(path);
    PackPresets(root);
    MPresetStore::Write(root, path);
    outcome.written = true;
    return outcome;
  }

  // --- online exchange ----------------------------------------------------------

  // The automatic exchange of a preset window that has just read its
  // presets file into document. Runs only when the user turned the exchange
  // on (the address is not empty) and the last one is older than the
  // interval; a failure is dropped. Returns how many presets were added:
  // above 0 the window reads the file again.
  int32_t ExchangeOnlineWhenDue(const MXMLItem& document, MObject* parent) {
    if (exchangeAddress_.IsEmpty()) return 0;
    if (!IsOnlineExchangeDue(document, exchangeInterval_, GetLocalTime())) return 0;
    try {
      return ExchangePresetsOnline(*this, exchangeAddress_, parent);
    } catch (const MException&) {
      return 0;
    }
  }

 private:
  bool ApplyMixed(MXMLItem& mixed) {
    if constexpr (requires { Kind::ApplyMixed(*this, mixed); }) {
      return Kind::ApplyMixed(*this, mixed);
    } else {
      return KindLoad(*this, mixed, view_);
    }
  }

  // A packed preset's own attributes (an "ExchangeIndex" among them) are
  // inside its payload: bring them out so that re-saving keeps them. A
  // damaged payload keeps what the element shows.
  static void KeepPlainAttributes(MXMLItem& preset) {
    if (!HasPresetAttribute(preset, "compressed")) return;
    MXMLItem plain{MString()};
    try {
      UnpackPreset(preset, plain);
    } catch (const MException&) {
      return;
    }
    for (int32_t i = 0; i < plain.GetAttributeCount(); ++i) {
      const MAttribute& attribute = plain.GetAttributeAt(i);
      if (!IsSameName(attribute.name, "compressed")) preset.SetAttribute(attribute.name, attribute.value);
    }
  }
  static bool IsSameName(const MString& a, const char* b) {
    return MString::CompareRange(a, 0, MString(b), 0, MString::kWholeLength) == 0;
  }

  void NotifyLoaded() {
    MOnNotifyParams params;
    if constexpr (std::is_convertible_v<T*, MObject*>) params.source = owner_;
    changeEvent_.Post(params);
    if (view_ != nullptr) MPresetUserInterface::Get().UpdateControl(view_);
  }

  T* owner_ = nullptr;
  MObject* view_ = nullptr;
  MString exchangeAddress_;
  int32_t exchangeInterval_ = kDefaultExchangeInterval;
  ChangeEvent changeEvent_;
  MObject* presetButton_ = nullptr;
  int32_t currentPreset_ = 0;
  MObject* presetWindow_ = nullptr;
  bool ownsPresetWindow_ = true;
};
