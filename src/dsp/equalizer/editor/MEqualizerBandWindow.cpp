/*
 * Builds the settings window of a band and keeps it in step with the equalizer. The constructor
 * binds the controls to the fields of the band record and tags many of them with the band index
 * and a parameter kind; the change handler passes those tags to the equalizer, which reports the
 * edit and recalculates. Inverting the gain, toggling linear spacing and pasting a band go through
 * a shared recalculation instead. Type captions and enabled states are rebuilt separately, as they
 * depend on the band's type and order. A process-wide map owns the windows, one per equalizer and
 * band, and has to drop them before their equalizer goes.
 */
#include "dsp/equalizer/editor/MEqualizerBandWindow.h"

#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/content/MControlContent.h"
#include "controls/values/MSwitcher.h"
#include "controls/values/MValueButton.h"
#include "dsp/equalizer/editor/MEqualizerBandWindowControls.h"
#include "dsp/equalizer/editor/MEqualizerEditorGraphs.h"
#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MInputEvent.h"
#include "values/MUnitValues.h"
#include "values/MValueList.h"
#include "values/MValueNumber.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutOccupyBorder.h"
#include "windowing/layout/MLayoutSide.h"

#include <cmath>
#include <map>
#include <utility>

namespace {

constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
constexpr int32_t kTypeButtonHeight = 35;
constexpr int32_t kHarmonicsMinimalWidth = 450;
// Inverted gains below this magnitude count as zero. It lies far below the two decimals on
// display, so no gain a user can see is lost.
constexpr double kZeroGain = 1e-50;

// Band parameter kinds carried in tag 2 (MEqualizerBase::AutomationAdapterType::Kind).
constexpr int32_t kFrequencyKind = 1;
constexpr int32_t kGainKind = 2;
constexpr int32_t kQKind = 3;
constexpr int32_t kTypeKind = 4;
constexpr int32_t kDepthKind = 5;
constexpr int32_t kSemitonesKind = 6;

MString T(const char* text) { return TranslateText(MString(text)); }
MContentRef Caption(const char* text) { return MContentRef::FromText(T(text), kTextFlags); }

using Number = MValueNumber<double, double, 0, 0>;
using Count = MValueNumber<int, int, 1, 0>;
using OrderList = MValueList<MString, const MStringList&, int>;

// Stores a number under a key in the control's attached data. The editor half reads key 0 as the
// band and key 2 as the parameter kind, so the keys must stay the same on both sides.
void Tag(MControl& control, uint32_t key, int64_t value) {
  control.attachedData.Set(key, MTaggedValue::FromValue(value));
}

// A type button: a double click picks the type (through the click before
// it) and closes the window with OK.
class TypeButton final : public MButton {
 public:
  TypeButton(MControl* parent, MEqualizerBandWindow& window)
      : MButton(parent, MString(), MContentRef::FromText(MString(), kTextFlags)), window_(window) {}
  // The double click is not passed on to MButton: OnTypeClicked has already written the type, so
  // closing is all that is left. Other events keep the normal button behaviour.
  bool HandleEvent(const MInputEvent& event) override {
    if (event.type != kInputLeftDoubleClick) return MButton::HandleEvent(event);
    CallGuarded("MEqualizerBandWindow::CloseWithOK", [&] { MEqualizerBandWindow::CloseWithOK(window_); });
    return true;
  }

 private:
  MEqualizerBandWindow& window_;
};

}  // namespace

// Spreads the defaults evenly on the logarithmic axis: the range is cut into seven equal parts and
// the six bands take the inner borders. From 20 Hz (1.301) to 20 kHz (4.301), band 0 gets 1.301 +
// 3/7 = 1.730, about 54 Hz, and band 5 gets 1.301 + 18/7 = 3.872, about 7.5 kHz.
double MEqualizerBandWindow::DefaultFrequency(int32_t bandIndex) noexcept {
  return MEqualizerBase::kMinX + (MEqualizerBase::kMaxX - MEqualizerBase::kMinX) * (bandIndex + 1) / 7.0;
}

void MEqualizerBandWindow::CloseWithOK(MControl& window) {
  MSynchronizationGuard guard(window.GetWindowLock(), MERWLock::kExclusive);
  window.CloseWithResult(1);
}

// The blocks stack from the top in the order they are created, so moving a block in the code moves
// it on screen. The band and the equalizer are used without a check and must not be null.
MEqualizerBandWindow::MEqualizerBandWindow(MEqualizerBase::BandPoint* bandPoint, MEqualizerBase* owner, int32_t index,
                                           int32_t controlKind)
    : MWindow(nullptr, MString("EqBandSettings")), band(bandPoint), equalizer(owner), bandIndex(index) {
  // Band indices start at 0 but the title counts from 1, so index 0 shows as "Band 1 settings".
  InitAsWindow(nullptr, MStringFormatter::Create(T("Band {0} settings")).AddArgument(index + 1).GetResult(), false,
               {0, 0}, {0, 0});
  flags.savesubcontrolstate = false;
  SetHelp(
      T("<name>Band settings</name> window contains settings for the particular band and can be displayed by "
        "right-clicking on a band or from a band list (if provided)."));

  clipboard.Initialize(band, &MEqualizerBase::StoreBandClamped, MString(MEqualizerBase::kBandClipboardName),
                       MString(MEqualizerBase::kBandClipboardDescription), MString(MEqualizerBase::kBandFileExtension),
                       MString(), MString(), false);
  clipboard.CreateButtons(this, true, true);
  // A pasted band is stored through StoreBandClamped and not through the controls of this window,
  // so their change events cannot be relied on; this handler refreshes and recalculates in their
  // place.
  clipboard.onChange.AddHandler(this, &MEqualizerBandWindow::OnBandPasted);

  const int32_t kind = controlKind;
  // Trackers take one caption and one control per row. Knobs and value buttons use six columns,
  // which leaves room for three such pairs side by side.
  const int32_t columns = kind == 0 ? 2 : 6;
  const auto notify = &MEqualizerBandWindow::OnBandControlChanged;

  // The type selector: rows start at Peak, the shelves, the 12 dB and the
  // 6 dB passes, and band-pass with notch.
  auto* types = new MContainer(this, MString("bandtype"));
  (new MLayoutTop(this))->AppendControl(*types);
  new MLayoutOccupyBorder(this, 0, 4, 0, 0);
  auto* rows = new MLayoutVertical(types);
  MContainer* row = nullptr;
  MLayoutHorizontal* rowLayout = nullptr;
  for (int32_t type = 0; type < kTypeCount; ++type) {
    // A new row begins at these types and the others join the row before them: type 2 lands beside
    // 1, type 4 beside 3, type 6 beside 5. The test must hold for type 0, as the row pointers are
    // still null then.
    if (type == 0 || type == 1 || type == 3 || type == 5 || type == 7) {
      row = new MContainer(types, MString::FromInteger(type));
      rows->AppendControl(*row);
      rowLayout = new MLayoutHorizontal(row);
    }
    // Made without a caption: the picture and text come from BuildBandInfoText at the end of the
    // constructor, since the text changes with the order.
    auto* button = new TypeButton(row, *this);
    button->minimalClientSize.y = kTypeButtonHeight;
    Tag(*button, kBandTag, index);
    // OnTypeClicked writes this value to the band, while the kind tag below lets the edit be
    // reported as a change of the type alone.
    Tag(*button, kTypeTag, type);
    Tag(*button, kParameterTag, kTypeKind);
    button->onClick.AddHandler(this, &MEqualizerBandWindow::OnTypeClicked);
    rowLayout->AppendControl(*button);
    typeButtons[type] = button;
  }

  // Building the values clamps the band's fields: under the band lock.
  auto bandLock = equalizer->LockBands();

  auto* general = new MPanel(this, MString("settings"), true);
  general->SetCaption(T("General"), MCaptionType::Normal);
  (new MLayoutTop(this))->AppendControl(*general);
  general->SetHelp(T("<name>General panel</name> contains standard filter settings such as frequency or Q."));
  new MLayoutGrid(general, columns, 0);
  // The link is empty because inverting is an action with no state to hold; the click handler does
  // the work. The button gets no tags, so its handler does not go through OnBandEdited.
  invertGainButton = new MCaptionButton(MString("InvertGain"), MContentRef::FromText(T("Invert gain"), kTextFlags),
                                        false, MValueLink<bool>());
  invertGainButton->help = T("<name>Invert gain</name> inverts the gain of the band, e.g. makes -6dB from +6dB.");
  invertGainButton->onClick.AddHandler(this, &MEqualizerBandWindow::OnInvertGain);
  general->AddOwnedObject(invertGainButton);

  // Creates a control for a value, tags it and hooks it to the change handler. The result may be
  // null, in which case nothing is tagged or listed. Parameter 0 means that no kind is attached:
  // the edit half then finds no kind and reports all parameters of the band, as happens for the
  // maximal count.
  auto addValue = [&](MControl& parent, const char* caption, const char* id, MValue* value, int32_t parameter,
                      const char* help) {
    MControlValue* control = CreateValueControl(parent, kind, Caption(caption), MString(id), value, true);
    if (control == nullptr) return control;
    Tag(*control, kBandTag, index);
    if (parameter > 0) Tag(*control, kParameterTag, parameter);
    control->SetHelp(T(help));
    control->changed.AddHandler(this, notify);
    valueControls.Add(control);
    return control;
  };

  auto* frequency = new MValueFrequencyLog(MValueLink<double>(&band->x), MEqualizerBase::kMinX, MEqualizerBase::kMaxX);
  frequency->SetDefaultValue(DefaultFrequency(index));
  addValue(*general, "Frequency", "freq", frequency, kFrequencyKind,
           "<name>Frequency</name> defines band central frequency, which has different meaning depending of filter "
           "type.");
  qControl = addValue(
      *general, "Q", "Q", new MEqualizerBase::MValueQ(band), kQKind,
      "<name>Q</name> defines bandwidth. Note that Q is an engineering term and the higher it is, the lower the "
      "bandwidth. Therefore our implementation is trying to be more user-friendly, and by increasing the value (thus "
      "to the right), the bandwidth is increased as well. The editor still displays the Q value correctly.");
  auto* gain = new Number(MValueLink<double>(&band->y), MEqualizerBase::kMinGain, MEqualizerBase::kMaxGain);
  gain->SetDefaultValue(0.0);
  gain->SetFormat(MString("{+0.2} dB"));
  gainControl = addValue(*general, "Gain", "Gain", gain, kGainKind,
                         "<name>Gain</name> defines how the particular frequencies are amplified or attenuated. This "
                         "parameter is used only by peak and shelf filters.");
  // In the six-column layouts the order row gets a two-column grid of its own, for its caption and
  // switcher. With trackers the grid already has two columns.
  if (kind != 0) new MLayoutGrid(general, 2, 0);
  // The stored order starts at 0: order 0 reads "12 dB/oct", order 1 "24 dB/oct". The texts are
  // filled in before the list is built, because the list refers to them instead of owning a copy.
  for (int32_t i = 0; i < kOrderCount; ++i)
    orderTexts.Add(MStringFormatter::Create(MString("{0} dB/oct")).AddArgument(12 * (i + 1)).GetResult());
  auto* order = new OrderList(MValueLink<int>(&band->order), orderTexts, kOrderCount);
  order->SetName(MString("value"));
  orderSwitcher = new MSwitcher(general, MString("Order"), order, true);
  // The switcher carries the band but no parameter kind, so changing the order reports the whole
  // band. The harmonics check boxes do the same.
  Tag(*orderSwitcher, kBandTag, index);
  orderSwitcher->SetHelp(
      T("<name>Order</name> can potentially duplicate some of the filters creating steeper ones. By default, the "
        "order is 12 dB/oct using 2-pole filters. By specifying 24 dB/oct the plugin uses 4-pole filters instead "
        "etc."));
  orderSwitcher->changed.AddHandler(this, notify);
  orderSwitcher->changed.AddHandler(this, &MEqualizerBandWindow::OnOrderChanged);
  orderLabel = AddLabeledControl(*general, Caption("Order"), *orderSwitcher);

  new MLayoutOccupyBorder(this, 0, 4, 0, 0);
  auto* harmonics = new MPanel(this, MString("Harmonics"), true);
  harmonics->SetCaption(T("Harmonics"), MCaptionType::Normal);
  (new MLayoutTop(this))->AppendControl(*harmonics);
  harmonics->minimalClientSize.x = kHarmonicsMinimalWidth;
  harmonics->SetHelp(
      T("<name>Harmonics panel</name> contains parameters of harmonics - cloned bands created at defined higher "
        "frequencies. This is often useful to remove natural noises, which usually bring some harmonics with them "
        "etc."));
  new MLayoutGrid(harmonics, columns, 0);
  linearButton = new MCaptionButton(MString("Linear"), MContentRef::FromText(T("Linear"), kTextFlags), true,
                                    MValueLink<bool>(&band->harmonicsLinear));
  linearButton->help =
      T("<name>Linear button</name> enables the linear harmonics spacing. When the band frequency is say 100Hz, then "
        "in the default logarithmic mode the harmonics are 200Hz, 400Hz, 800Hz etc. This is suitable, because the "
        "filters themselves are logarithmic, however harmonics generated by physical instruments are not spaced this "
        "way, but rather 200Hz, 300Hz, 400Hz, 500Hz etc. In linear mode the harmonics work this way, but note that "
        "then there is only a limited set of harmonics and Q is modified to approximate a reasonable behaviour, which "
        "is not always possible.");
  linearButton->onClick.AddHandler(this, &MEqualizerBandWindow::OnLinearToggled);
  harmonics->AddOwnedObject(linearButton);

  auto* depth = new MValuePercents(MValueLink<double>(&band->harmonicsDepth), -1.0, 1.0);
  depth->SetDefaultValue(0.0);
  addValue(*harmonics, "Depth", "Depth", depth, kDepthKind,
           "<name>Depth</name> defines gain of the created harmonics. With maximum depth, all harmonics will have the "
           "same gain as the original band. Lower value makes higher harmonics have lower gain. Negative depth may "
           "even make one have positive and the other negative gain and is particulary useful for creative effects.");
  // Semitones and the maximal count show what the band holds, unclamped:
  // the value is built on the field and the field then put back.
  const double semitonesHeld = band->harmonicsSemitones;
  auto* semitones = new Number(MValueLink<double>(&band->harmonicsSemitones), MEqualizerBase::kMinSemitones,
                               MEqualizerBase::kMaxSemitones);
  band->harmonicsSemitones = semitonesHeld;
  semitones->SetDefaultValue(12.0);
  addValue(*harmonics, "Semitones", "Semitones", semitones, kSemitonesKind,
           "<name>Semitones</name> defines frequency of the harmonics. For example if the band is at 100Hz and number "
           "of semitones is 12 (default), then the first harmonic will be at 200Hz (12 semitones higher), second at "
           "400Hz etc., thus logarithmically spaced harmonics. When linearily spaced harmonics are enabled, this "
           "merely changes the ratio between them. In this mode, 100Hz is followed by 200Hz, 300Hz, 400Hz, 500Hz "
           "etc.");
  // Held and put back like the semitones: a stored count of 0 would be raised to the minimum of 1
  // while the value is built, and opening the window would then alter the band.
  const int32_t countHeld = band->harmonicsMaxCount;
  auto* maxCount = new Count(MValueLink<int>(&band->harmonicsMaxCount), 1, MEqualizerBase::kMaxHarmonicsCount);
  band->harmonicsMaxCount = countHeld;
  maxCount->SetDefaultValue(MEqualizerBase::kMaxHarmonicsCount);
  addValue(*harmonics, "Maximal count", "maxcount", maxCount, 0,
           "<name>Maximal count</name> defines maximum number of harmonics created.");
  if (kind != 0) new MLayoutGrid(harmonics, 2, 0);
  auto* boxes = new MContainer(harmonics, MString("Harmonics"));
  auto* boxRow = new MLayoutTop(boxes);
  static_assert(sizeof(bool) == sizeof(uint8_t), "the check boxes write the switches as bytes");
  for (int32_t i = 0; i < MEqualizerBase::kHarmonicSwitchCount; ++i) {
    // The check box links to a uint8_t while the switches are bool, hence the cast. The size check
    // above ensures that a box writes exactly one switch and does not reach into the next.
    auto* box = new MCheckBox(boxes, MString::FromInteger(i), MContentRef::FromText(MString(), kTextFlags),
                              MValueLink<uint8_t>(reinterpret_cast<uint8_t*>(&band->harmonics[i])));
    box->layoutRatio = {0, 0};
    Tag(*box, kBandTag, index);
    box->changed.AddHandler(this, notify);
    if (i == 0)
      box->SetHelp(T("<name>Harmonics checkboxes</name> are useful to manually turn on/off particular harmonics."));
    boxRow->AppendControl(*box);
    harmonicBoxes[i] = box;
  }
  AddLabeledControl(*harmonics, Caption("Harmonics"), *boxes);

  new MLayoutOccupyBorder(this, 0, 4, 0, 0);
  okBar.emplace(this, false);
  // Gives the type buttons their first captions and sets the enabled states. It must come after
  // all the controls it passes on have been created.
  BuildBandInfoText();
}

MEqualizerBandWindow::~MEqualizerBandWindow() {
  // The controls refer to the order texts and the band; they go first.
  DeleteChildren(0);
}

// --- handlers -------------------------------------------------------------------------------

void MEqualizerBandWindow::BuildBandInfoText() {
  // The set lives on the stack and is valid for this call only, so the receiver must not keep its
  // address.
  MEqualizerBandWindowControls controls;
  controls.band = band;
  for (int32_t i = 0; i < kTypeCount; ++i) controls.typeButtons[i] = typeButtons[i];
  controls.orderSelector = orderSwitcher;
  controls.orderLabel = orderLabel;
  controls.gain = gainControl;
  controls.q = qControl;
  equalizer->BuildBandInfoText(controls);
}

void MEqualizerBandWindow::RefreshEveryBand() {
  for (int32_t i = 0; i < MEqualizerBase::kBandCount; ++i) equalizer->RefreshBand(i);
}

// Recalculates without reporting a parameter edit, for changes that carry no tags. The band lock
// covers the recalculation alone and is released before the repaint and the refresh.
void MEqualizerBandWindow::Recompute() {
  {
    auto lock = equalizer->LockBands();
    equalizer->Recalculate();
  }
  // The graphs are null until the equalizer's graph editor is first set up; a band window can work
  // without them.
  if (MEqualizerEditorGraphs* graphs = MEqualizerEditorGraphs::Of(*equalizer)) graphs->Repaint();
  equalizer->RefreshBands();
}

void MEqualizerBandWindow::OnBandControlChanged(MOnNotifyParams& params) {
  CallGuarded("MEqualizerBandWindow::OnBandControlChanged", [&] {
    // If the source is not a control, an empty table is passed on. The edit half then finds no
    // band to report but still recalculates and repaints.
    auto* control = dynamic_cast<MControl*>(params.source);
    MAttachedDataTable<16> none;
    equalizer->OnBandEdited(control != nullptr ? control->attachedData : none);
    equalizer->RefreshBands();
  });
}

void MEqualizerBandWindow::OnOrderChanged(MOnNotifyParams&) {
  // The captions on the type buttons include the order, so they go stale when it changes. The
  // other change handler on the switcher does the reporting and recalculating.
  CallGuarded("MEqualizerBandWindow::OnOrderChanged", [&] { BuildBandInfoText(); });
}

void MEqualizerBandWindow::OnTypeClicked(MOnClickParams& params) {
  CallGuarded("MEqualizerBandWindow::OnTypeClicked", [&] {
    if (params.source == nullptr) return;
    MTaggedValue* type = params.source->attachedData.Get(kTypeTag);
    // A source without a type value is ignored, so the band keeps its type.
    if (type == nullptr || type->IsEmpty()) return;
    {
      auto lock = equalizer->LockBands();
      band->type = int32_t(type->GetValue());
    }
    // Runs after the type is stored, because the captions, the marked button and the enabled
    // states are all derived from the stored type. The lock is released first, and the rebuild
    // takes it again for its own short read.
    BuildBandInfoText();
    RefreshEveryBand();
    equalizer->OnBandEdited(params.source->attachedData);
    equalizer->RefreshBands();
  });
}

void MEqualizerBandWindow::OnInvertGain(MOnItemParams<MCaptionButton*>&) {
  CallGuarded("MEqualizerBandWindow::OnInvertGain", [&] {
    {
      auto lock = equalizer->LockBands();
      // A gain of 6 becomes -6. A gain of 0 gives -0, whose magnitude is below the limit, so plain
      // 0 is stored.
      const double inverted = -band->y;
      // Never -0: it would show as "-0.00 dB".
      band->y = std::fabs(inverted) < kZeroGain ? 0.0 : inverted;
    }
    // The gain was written straight to the record, so the controls have not seen the change and
    // must be redrawn.
    for (MControlValue* control : valueControls) control->Invalidate();
    RefreshEveryBand();
    Recompute();
  });
}

void MEqualizerBandWindow::OnLinearToggled(MOnItemParams<MCaptionButton*>&) {
  // The button is linked to the band's own linear flag, so nothing has to be copied here; only the
  // results that depend on it are renewed.
  CallGuarded("MEqualizerBandWindow::OnLinearToggled", [&] { Recompute(); });
}

void MEqualizerBandWindow::OnBandPasted(MOnObjectParams<MEqualizerBase::BandPoint>&) {
  CallGuarded("MEqualizerBandWindow::OnBandPasted", [&] {
    // A paste can replace any field, so the controls, the type captions, each band's display and
    // the calculated filters are all brought up to date.
    Update();
    BuildBandInfoText();
    RefreshEveryBand();
    Recompute();
  });
}

// --- the windows of the equalizers ----------------------------------------------------------

namespace {

// Owns the band windows of all equalizers. The key holds the equalizer's address, so entries must
// be removed before that equalizer is destroyed; a later one at the same address would otherwise
// find windows bound to bands that are gone.
class BandWindows final : public MEqualizerBase::BandWindowHost {
 public:
  void OpenBandWindow(MEqualizerBase& equalizer, int32_t band) override {
    MEqualizerBase::BandPoint* point = equalizer.GetBand(band);
    if (point == nullptr || band < 0 || band >= MEqualizerBase::kBandCount) return;
    // The slot is created empty and filled on the first opening; later calls show the same window
    // again. If building the window throws, the slot stays null and the next call tries again,
    // which is why the refresh below also tests for null.
    auto& slot = windows_[{&equalizer, band}];
    if (slot == nullptr) slot = std::make_unique<MEqualizerBandWindow>(point, &equalizer, band);
    slot->ShowModeless(nullptr);
  }
  void RefreshBandWindow(MEqualizerBase& equalizer, int32_t band) override {
    // Looks the window up with find and not with the index operator, so refreshing a band whose
    // window was never opened adds no entry.
    auto found = windows_.find({&equalizer, band});
    if (found != windows_.end() && found->second != nullptr) found->second->BuildBandInfoText();
  }
  MEqualizerBandWindow* Find(MEqualizerBase& equalizer, int32_t band) {
    auto found = windows_.find({&equalizer, band});
    return found != windows_.end() ? found->second.get() : nullptr;
  }
  void Destroy(MEqualizerBase& equalizer) {
    for (auto it = windows_.begin(); it != windows_.end();) {
      if (it->first.first == &equalizer) {
        // Erasing destroys the window and returns the next entry, so the loop advances by itself
        // only when it keeps an entry.
        it = windows_.erase(it);
      } else {
        ++it;
      }
    }
  }

 private:
  std::map<std::pair<MEqualizerBase*, int32_t>, std::unique_ptr<MEqualizerBandWindow>> windows_;
};

// Created on first use and kept until the process ends, so the host pointer installed below stays
// valid while the program runs.
BandWindows& Windows() {
  static BandWindows windows;
  return windows;
}

}  // namespace

// Calling this again stores the same address, so open windows are not affected.
void InstallEqualizerBandWindows() { MEqualizerBase::BandWindowHost::Installed() = &Windows(); }

MEqualizerBandWindow* FindEqualizerBandWindow(MEqualizerBase& equalizer, int32_t band) {
  return Windows().Find(equalizer, band);
}

void DestroyEqualizerBandWindows(MEqualizerBase& equalizer) { Windows().Destroy(equalizer); }
