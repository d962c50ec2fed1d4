/*
 * Turns the band records into graph items and carries edits of the graph back to them.
 * InitBandGraph is the centre: it picks the thread, takes the processing lock, lets RebuildItems
 * make borders and intervals, and then, with the lock released, brings the panel and the meters in
 * line. Graph events go to the plug-in or the band set, while the menu stores its band and point
 * first and runs its command later from those two fields. Flags changed on the way reach the
 * buttons through SyncButtons, because the buttons hold copies. Items exist only while an editor
 * is attached, so AttachEditor has to come before the InitBandGraph call that is to fill the
 * graph.
 */
#include "multiband/editor/MMultiBandBandEditorHalf.h"

#include "dialogs/MMessageDialogWindow.h"
#include "editors/graph/MGraphEditor.h"
#include "editors/records/MRecordValue.h"
#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MLock.h"
#include "lists/MMenu.h"
#include "lists/MMenuItem.h"
#include "multiband/MAudioEffectPluginToAudioPluginMultiBandAdapter.h"
#include "streams/module/MModule.h"
#include "streams/module/MModuleInstance.h"
#include "streams/xml/MClipboard.h"
#include "streams/xml/MXMLItem.h"
#include "values/MContentRef.h"
#include "values/MUnitValues.h"

#include <algorithm>

namespace {

using MultiBandAdapter = MAudioEffectPluginToAudioPluginMultiBandAdapter;

constexpr int32_t kMaxBands = MMultiBandBands::kMaxBands;
// Copy and paste register this same name, so a layout put on the clipboard by one is found by the
// other.
constexpr const char* kLayoutFormat = "MMultiBandBandSettings";
constexpr const char* kInitWhere = "MAudioEffectPluginToAudioPluginMultiBandAdapter::InitBandGraph";

// Blue, green, red, alpha; band b takes entry b mod 4.
constexpr MColor kBandColors[4] = {{100, 0, 100, 255}, {0, 0, 100, 255}, {0, 100, 0, 255}, {100, 0, 0, 255}};

// Placement bits of the band buttons.
constexpr uint8_t kButtonKinds[3] = {5, 5, 9};

using CrossoverValue = MRecordValue<MValueFrequencyLog, double>;
using PanoramaValue = MRecordValue<MValuePan, double>;
using GainValue = MRecordFloatValue;

// The value object edits the record handed to it, not a copy. Mute is tested first, so a muted
// band gets null and its interval has nothing to drag, whichever of gain and panorama is being
// edited.
MValue* MakeBandValue(MMultiBandBands& bands, int32_t band) {
  if (bands.mute[band] != 0) return nullptr;
  if (bands.editBandPanorama != 0) {
    auto* pan = new PanoramaValue(bands.pans[band].asFloat.value, -1.0, 1.0);
    // Panorama spans 2.0 (-1 to 1), so the steps are about 1/200 and 1/20 of the range.
    pan->SetSmallStep(double(0.01f));
    pan->SetLargeStep(double(0.1f));
    pan->SetFormat(MString("{0}"));
    pan->SetName(MString("value"));
    return pan;
  }
  auto* gain = new GainValue(bands.gains[band].asFloat.value, -24.0, 24.0);
  // Gain spans 48 dB, so the steps are 1/1000 and 1/100 of the range, finer than those of the
  // panorama.
  gain->SetSmallStep(0.048);
  gain->SetLargeStep(0.48);
  gain->SetFormat(MString("{+0.2} dB"));
  gain->SetName(MString("value"));
  return gain;
}

}  // namespace

// Pairs of off and on in button order, so button k in state s has index 2 * k + s: solo (k = 1)
// switched on is entry 3. RebuildItems and SyncButtons list the flags in the same order; a new
// button has to be added in all three places.
const char* const MMultiBandBandEditorHalf::kButtonImages[6] = {
    "MultiBandMute0", "MultiBandMute1", "MultiBandSolo0", "MultiBandSolo1", "MultiBandBypass0", "MultiBandBypass1"};

void MMultiBandBandGraph::GetHelp(MXMLItem& help) {
  for (const char* text :
       {"<control>Left mouse button</control> can be used to select a band, drag band cross-over frequencies and "
        "band input gains. Hold <control>Ctrl</control> to get more precision.",
        "<control>Right mouse button</control> shows a menu useful to add/delete bands, solo/mute etc.",
        "<control>Mouse wheel</control> modifies band input gain."})
    (new MXMLItem(&help, MString("controlitem")))->value = TranslateText(MString(text));
}

// --- construction ---------------------------------------------------------------------

MMultiBandBandEditorHalf::MMultiBandBandEditorHalf(MultiBandAdapter& plugin)
    : plugin_(plugin), bands_(plugin.GetBands()) {
  // The band's middle is grabbed halfway up, at 0 dB.
  graph.baseline = 0.5;
  // Borders and band values report to the plug-in, whereas button clicks go straight to the band
  // set.
  graph.OnBorderChange.AddHandler(this, &MMultiBandBandEditorHalf::OnCrossoverMoved);
  graph.OnValueChange.AddHandler(this, &MMultiBandBandEditorHalf::OnValueChanged);
  graph.OnValueDoubleClick.AddHandler(this, &MMultiBandBandEditorHalf::OnValueReset);
  graph.OnSelect.AddHandler(this, &MMultiBandBandEditorHalf::OnBandSelected);
  graph.OnRightClick.AddHandler(this, &MMultiBandBandEditorHalf::ShowBandMenu);
  graph.OnHandleClick.AddHandler(this, &MMultiBandBandEditorHalf::OnButtonClicked);
}

// No rebuild runs into the members as they go.
MMultiBandBandEditorHalf::~MMultiBandBandEditorHalf() { rebuild_.Cancel(); }

// Detaching passes null and also drops the menu, which was shown on the editor that is closing.
// The graph's items stay until the next InitBandGraph, which clears them when it finds no editor.
void MMultiBandBandEditorHalf::AttachEditor(MGraphEditor* bandEditor, std::function<void(int32_t)> showBandPanel,
                                            std::function<void(int32_t)> showBandMeters) {
  bandEditor_ = bandEditor;
  showBandPanel_ = std::move(showBandPanel);
  showBandMeters_ = std::move(showBandMeters);
  // Stored after the pointer and both callbacks: the release pairs with the acquire in IsAttached,
  // so a thread that reads true also sees the three fields written before it.
  attached_.store(bandEditor_ != nullptr, std::memory_order_release);
  if (bandEditor_ == nullptr) bandMenu_.reset();
}

void MMultiBandBandEditorHalf::LoadImages() {
  if (imagesLoaded_) return;
  // Set before any loading, so there is one attempt per object: a missing module or image is not
  // looked for again at every rebuild.
  imagesLoaded_ = true;
  MModule* module = GetModuleInstance();
  if (module == nullptr) return;
  for (int32_t i = 0; i < 6; ++i) {
    // The try sits inside the loop so that one missing image does not keep the remaining ones from
    // loading.
    try {
      MBitmap::LoadTGAResource(images_[i], *module->GetResources().FindResource(MString(kButtonImages[i])), true);
    } catch (const MException&) {
      // A module without the image: the button shows nothing.
    }
  }
}

// --- the rebuild ----------------------------------------------------------------------

void MMultiBandBandEditorHalf::RebuildItems() {
  // The limits as they were, since two steps below may change them: pulling equal borders apart,
  // and the clamp when the value object is made. Comparing at the end finds both kinds of change.
  double before[kMaxBands - 1];
  for (int32_t i = 0; i < kMaxBands - 1; ++i) before[i] = bands_.limits[i].asFloat.value.Load();
  graph.boundaries.Clear();
  MGraphIntervals::ClearGroups(graph.intervals);
  // Even a count of 0 gives one interval, and a count that is too large stays within the record
  // arrays.
  const int32_t count = std::clamp(bands_.GetBandCount(), 1, kMaxBands);
  for (int32_t i = 0; i < count - 1; ++i) {
    MPluginParameter& limit = bands_.limits[i];
    if (i > 0) {
      const double below = bands_.limits[i - 1].asFloat.value.Load();
      // Borders must ascend. Going upwards, each limit is compared with a neighbour that has
      // already been corrected: 2.5, 2.5, 2.5 becomes 2.5, 2.5 + 1e-10, 2.5 + 2e-10. The negated
      // test also catches a NaN, which a plain >= would let through.
      if (!(below < limit.asFloat.value.Load())) limit.asFloat.value = below + 1e-10;
    }
    auto* border = new MGraphIntervals::Boundary;
    graph.boundaries.Add(border);
    // Clamps the limit into its range (the record follows).
    auto* value = new CrossoverValue(limit.asFloat.value, MMultiBandBands::kMinLimit, MMultiBandBands::kMaxLimit);
    value->SetName(MString("value"));
    value->SetFormat(MString("{0}"));
    border->value = value;
  }
  // A limit the rebuild moved reaches the crossover design.
  for (int32_t i = 0; i < count - 1; ++i)
    if (bands_.limits[i].asFloat.value.Load() != before[i]) bands_.OnBandParameterChanged();
  // Loaded at the first rebuild with an editor, so a plug-in that is only played never reads the
  // images. The button contents below point into images_, which therefore has to outlive them.
  LoadImages();
  for (int32_t b = 0; b < count; ++b) {
    auto* interval = new MGraphIntervals::Interval;
    graph.intervals.Add(interval);
    interval->color = kBandColors[b % 4];
    interval->value = MakeBandValue(bands_, b);
    const bool states[3] = {bands_.mute[b] != 0, bands_.solo[b] != 0, bands_.bypass[b] != 0};
    for (int32_t k = 0; k < 3; ++k) {
      interval->labels.Add(new MTwoStateContent(nullptr, states[k], MContentRef::FromBitmap(&images_[2 * k], 0),
                                                MContentRef::FromBitmap(&images_[2 * k + 1], 0), kButtonKinds[k]));
    }
  }
}

// A call ends in one of three ways: the work is posted to the GUI thread, the items are rebuilt,
// or, without an editor, the graph is emptied. Only the middle one goes on to the panel and the
// meters.
void MMultiBandBandEditorHalf::InitBandGraph() {
  // Threads and the GUI thread's mailbox: docs/threads.md.
  // The items are what the GUI thread paints and clicks: another thread
  // (a host's state load or set-up) only leaves the rebuild to it.
  if (IsAttached() && !IsGuiThreadOrNone()) {
    rebuild_.Post();
    return;
  }
  bool shown = false;
  try {
    // Taken before the second look at the attachment, so the answer used for the rebuild is the
    // one read under the lock.
    MLockGuard guard(plugin_.processingLock);
    try {
      // An editor attached since the look above is the GUI thread's.
      const bool attached = IsAttached();
      if (attached && !IsGuiThreadOrNone()) {
        rebuild_.Post();
        return;
      }
      // Done now: a rebuild asked for before has nothing left to do.
      rebuild_.Withdraw();
      // Without an editor nothing shows the items; making them would also
      // pull equal crossovers apart, changing a state that is only stored
      // and played.
      if (attached) {
        RebuildItems();
        // Set only after RebuildItems has returned: if it throws, the panel switch and the meters
        // are left alone.
        shown = true;
      } else {
        graph.boundaries.Clear();
        MGraphIntervals::ClearGroups(graph.intervals);
      }
      plugin_.RelinkAllTargets();
    } catch (const MException&) {
    } catch (...) {
      ReportUnexpectedException(MString(kInitWhere));
    }
  } catch (const MException&) {
    // "Could not acquire mutex.": nothing was touched.
  }
  if (!shown) return;
  // The panel switch lays out and repaints: no block waits for that.
  try {
    ShowSelection();
    // Clamped the same way as in RebuildItems, so the number of meters matches the number of
    // intervals.
    if (showBandMeters_) showBandMeters_(std::clamp(bands_.GetBandCount(), 1, kMaxBands));
  } catch (const MException&) {
  } catch (...) {
    ReportUnexpectedException(MString(kInitWhere));
  }
}

// On another thread the request stays pending. On the GUI thread InitBandGraph withdraws it, so
// the work is not done a second time by the mailbox.
void MMultiBandBandEditorHalf::RebuildIfPending() {
  if (rebuild_.IsPending() && IsGuiThreadOrNone()) InitBandGraph();
}

// Plain function for the mailbox, which cannot call a member: `half` is the `this` given to
// rebuild_ at its construction.
void MMultiBandBandEditorHalf::RunRebuild(void* half, uintptr_t) {
  static_cast<MMultiBandBandEditorHalf*>(half)->InitBandGraph();
}

void MMultiBandBandEditorHalf::SyncButtons() noexcept {
  // Counts the intervals that exist, not the bands. After another thread has changed the band
  // count, the graph keeps the old number of items until the rebuild runs.
  const int32_t count = std::min(graph.intervals.GetCount(), kMaxBands);
  for (int32_t b = 0; b < count; ++b) {
    MOwnedList<MTwoStateContent>& labels = graph.intervals[b]->labels;
    const bool states[3] = {bands_.mute[b] != 0, bands_.solo[b] != 0, bands_.bypass[b] != 0};
    for (int32_t k = 0; k < std::min(labels.GetCount(), 3); ++k) *labels[k]->link = states[k];
  }
}

// --- selection --------------------------------------------------------------------------

void MMultiBandBandEditorHalf::ShowSelection() {
  const int32_t count = bands_.GetBandCount();
  // A selection beyond the last band falls back to it: band 5 with three bands left becomes 2. The
  // result goes to both the graph and the record, which keeps the two equal.
  int32_t selected = std::clamp(bands_.editedBand.Load(), -1, count - 1);
  graph.SetSelection(selected);
  bands_.editedBand = selected;
  // The editor always has a band selected; were it ever none, band 0 shows.
  shownPanel_ = std::max(selected, 0);
  if (showBandPanel_) showBandPanel_(shownPanel_);
  SyncButtons();
  if (bandEditor_ != nullptr) bandEditor_->Invalidate();
}

// Without an editor the index is stored as given; the clamp comes with ShowSelection, once an
// editor is there.
void MMultiBandBandEditorHalf::SelectBand(int32_t band) {
  graph.SetSelection(band);
  bands_.editedBand = band;
  if (HasEditor()) ShowSelection();
}

void MMultiBandBandEditorHalf::OnBandSelected(MOnNotifyParams&) {
  if (!HasEditor()) return;
  bands_.editedBand = *graph.selection;
  ShowSelection();
}

// A change of the band set calls it, from the host's thread too: it touches
// nothing of the GUI. The graph's values read the records at every paint.
void MMultiBandBandEditorHalf::OnBandChange(int32_t, int32_t) {}

void MMultiBandBandEditorHalf::InvalidateBandEditor() {
  SyncButtons();
  if (bandEditor_ != nullptr) bandEditor_->Invalidate();
}

// --- graph events -----------------------------------------------------------------------

void MMultiBandBandEditorHalf::OnCrossoverMoved(MOnItemParams<int32_t>& params) {
  plugin_.OnCrossoverMoved(params.item);
}
void MMultiBandBandEditorHalf::OnValueChanged(MOnItemParams<int32_t>& params) {
  plugin_.OnBandValueChanged(params.item);
}
void MMultiBandBandEditorHalf::OnValueReset(MOnItemParams<int32_t>& params) { plugin_.OnBandValueReset(params.item); }
void MMultiBandBandEditorHalf::OnButtonClicked(MOnItemParams<MVector2DT<int32_t>>& params) {
  bands_.OnBandButtonClicked(params.item.x, params.item.y);
}

// --- band menu --------------------------------------------------------------------------

void MMultiBandBandEditorHalf::ShowBandMenu(MOnItemParams<MVector2DT<int32_t>>& params) {
  if (bandEditor_ == nullptr) return;
  const int32_t band = graph.IntervalAt(*bandEditor_, params.item);
  if (band < 0) return;
  // The menu is modeless, so the command arrives after this method has returned. Band and point
  // are kept for it; the point decides the frequency of an inserted border.
  menuBand_ = band;
  menuPoint_ = params.item;
  bandMenu_.reset();
  bandMenu_ = std::make_unique<MMenu>(nullptr, MString());
  MMenu& menu = *bandMenu_;
  const int32_t count = bands_.GetBandCount();
  // The command number travels in the item's value and comes back through OnBandMenu, so captions
  // can be translated freely.
  const auto add = [&](const MString& caption, MStdIcon icon, int32_t value, bool enabled = true) {
    auto* item = new MMenuItem(caption, int32_t(icon), uint64_t(value));
    if (!enabled) item->flags = uint8_t(item->flags & ~MMenuItem::kEnabled);
    item->clickEvent.AddHandler(this, &MMultiBandBandEditorHalf::OnBandMenu);
    menu.AddItem(item);
  };
  const auto text = [](const char* caption) { return TranslateText(MString(caption), MString()); };
  add(text("Insert band (before)"), MStdIcon::Plus, kInsertBefore, count < kMaxBands);
  add(text("Insert band (after)"), MStdIcon::Plus, kInsertAfter, count < kMaxBands);
  add(text("Delete band"), MStdIcon::Minus, kDelete, count >= 2);
  menu.AddSeparator();
  add(text("Copy bands"), MStdIcon::ClipboardCopy, kCopy);
  add(text("Paste bands"), MStdIcon::ClipboardPaste, kPaste);
  menu.AddSeparator();
  // The caption names what a click will do, hence the opposite of the present state.
  add(text(bands_.solo[band] != 0 ? "Unsolo band" : "Solo band"), MStdIcon::Play, kSolo);
  add(text(bands_.mute[band] != 0 ? "Unmute band" : "Mute band"), MStdIcon::Pause, kMute);
  add(text(bands_.bypass[band] != 0 ? "Unbypass band" : "Bypass band"), MStdIcon::Process, kBypass);
  menu.AddSeparator();
  add(text("Reset input gain"), MStdIcon::Process, kResetGain);
  add(text("Reset input gain of all bands"), MStdIcon::Process, kResetAllGains);
  menu.AddSeparator();
  add(text("Edit input panorama"), bands_.editBandPanorama != 0 ? MStdIcon::CheckBoxOn : MStdIcon::CheckBoxOff,
      kEditPanorama);
  add(text("Reset input panorama"), MStdIcon::Process, kResetPanorama);
  add(text("Reset input panorama of all bands"), MStdIcon::Process, kResetAllPanoramas);
  menu.AddSeparator();
  add(text("Expand band"), bands_.expandedBand == band ? MStdIcon::CheckBoxOn : MStdIcon::CheckBoxOff, kExpand);
  menu.AddSeparator();
  add(text("Default 1 bands"), MStdIcon::Process, kDefaultBands);
  // The number of bands is coded in the command: n = 4 gives kDefaultBands + 3, and
  // RunBandMenuCommand adds the 1 back.
  for (int32_t n = 2; n <= kMaxBands; ++n)
    add(MStringFormatter::Create(text("Default {0} bands")).AddArgument(int64_t(n)).GetResult(), MStdIcon::Process,
        kDefaultBands + n - 1);
  menu.ShowModeless(bandEditor_);
}

void MMultiBandBandEditorHalf::OnBandMenu(MOnNotifyParams& params) {
  auto* item = dynamic_cast<MMenuItem*>(params.source);
  if (item != nullptr) RunBandMenuCommand(int64_t(item->value));
}

bool MMultiBandBandEditorHalf::Confirm(const MString& question) {
  if (!plugin_.GetConfirmationEnabled()) return true;
  bool neverAgain = false;
  // The box counts only together with Yes; after No, confirmations stay on even if it was ticked.
  if (!MMessageDialogWindow::ShowQuestionNeverAgain(MContentRef::FromText(question, 0), neverAgain, bandEditor_, false))
    return false;
  if (neverAgain) plugin_.SetConfirmationEnabled(false);
  return true;
}

void MMultiBandBandEditorHalf::RunBandMenuCommand(int64_t value) {
  // Still -1 until a menu has been opened over a band, in which case no command runs.
  const int32_t b = menuBand_;
  if (b < 0 || b >= kMaxBands) return;
  switch (value) {
    case kInsertBefore:
    case kInsertAfter: {
      double t = graph.PixelToX(double(menuPoint_.x));
      t = std::clamp(t, 0.0, 1.0);
      // Linear between the two limits, in the units of the records: t = 0.25 lies a quarter of the
      // way from kMinLimit to kMaxLimit. The clamp of t keeps a point outside the axis from giving
      // a border beyond them.
      const double v = (1.0 - t) * MMultiBandBands::kMinLimit + t * MMultiBandBands::kMaxLimit;
      bands_.InsertBand(b, v, value == kInsertBefore);
      break;
    }
    case kDelete:
      bands_.DeleteBand(b);
      break;
    case kCopy:
    case kPaste:
      try {
        const uint32_t format = MClipboard::RegisterFormat(MString(kLayoutFormat));
        MXMLItem element{MString("Settings")};
        if (value == kCopy) {
          bands_.CopyBandLayout(element);
          element.SaveToClipboard(format);
        } else {
          // Throws before PasteBandLayout is reached if nothing fitting is there, so the bands
          // keep their layout.
          element.LoadFromClipboard(format);
          bands_.PasteBandLayout(element);
        }
      } catch (const MException&) {
        // An empty or foreign clipboard, or a layout out of range: nothing.
      }
      break;
    case kSolo:
      bands_.SetSolo(b, bands_.solo[b] == 0);
      // Reads the flag again after SetSolo, and moves the selection only when the band has become
      // solo, not when solo is taken off.
      if (bands_.solo[b] != 0) SelectBand(b);
      break;
    case kMute:
      bands_.mute[b] = bands_.mute[b] != 0 ? 0 : 1;
      bands_.UpdateSoloFlags();
      break;
    case kBypass:
      bands_.bypass[b] = bands_.bypass[b] != 0 ? 0 : 1;
      break;
    case kEditPanorama:
      bands_.editBandPanorama = bands_.editBandPanorama != 0 ? 0 : 1;
      bands_.OnGlobalChange(true);
      break;
    case kResetGain:
    case kResetPanorama:
      (value == kResetGain ? bands_.gains : bands_.pans)[b].asFloat.value = 0.0;
      bands_.OnGlobalChange(true);
      break;
    // A refused question leaves the switch, not the method. The loop covers the whole record
    // array, including entries past the present band count.
    case kResetAllGains:
    case kResetAllPanoramas: {
      const bool gains = value == kResetAllGains;
      if (!Confirm(TranslateText(MString(gains ? "Are you sure you want to reset gain of all bands?"
                                               : "Are you sure you want to reset panorama of all bands?"))))
        break;
      for (MPluginParameter& record : gains ? bands_.gains : bands_.pans) record.asFloat.value = 0.0;
      bands_.OnGlobalChange(true);
      break;
    }
    // One index, or -1 for none, so at most one band is expanded. Solo is switched along with it
    // in both directions.
    case kExpand:
      if (bands_.expandedBand == b) {
        bands_.expandedBand = -1;
        bands_.SetSolo(b, false);
      } else {
        bands_.expandedBand = b;
        bands_.SetSolo(b, true);
      }
      break;
    default:
      if (value >= kDefaultBands && value < kDefaultBands + kMaxBands) {
        const int32_t n = int32_t(value - kDefaultBands + 1);
        const MString question =
            MStringFormatter::Create(
                TranslateText(MString("Are you sure you want to clear current band settings and create {0} default "
                                      "bands?")))
                .AddArgument(int64_t(n))
                .GetResult();
        if (Confirm(question)) bands_.CreateDefaultBands(n, true);
      }
      break;
  }
  // Runs after every command, as several of them only change a flag byte and the buttons would
  // keep showing the old copy.
  InvalidateBandEditor();
}

// --- installation -----------------------------------------------------------------------

void InstallMultiBandBandEditor() {
  MMultiBandBandEditor::Installed() = [](MultiBandAdapter& plugin) -> std::unique_ptr<MMultiBandBandEditor> {
    return std::make_unique<MMultiBandBandEditorHalf>(plugin);
  };
}
