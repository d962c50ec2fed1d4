/*
 * Shows the plug-in's settings as four pages of check boxes and a few other controls, with a
 * second modal window for the surround channels. The controls are bound to copies held by the
 * window, filled while the pages are built; a change event then makes a handler carry the copy to
 * the plug-in, and to the stored configuration where the setting is kept there. Exclusive choices
 * sit in check box groups, from which the handlers take the checked position. The copies must
 * outlive the boxes, so both destructors delete the children first.
 */
#include "product/editor/MQuorvaneSettingsWindow.h"

#include "adapter/MModulationProtection.h"
#include "controls/arrange/MSelector.h"
#include "controls/buttons/MButton.h"
#include "controls/content/MControlContent.h"
#include "controls/values/MTracker.h"
#include "dialogs/MMessageDialogWindow.h"
#include "dsp/filters/MAudioFilters.h"
#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MTextLayout.h"
#include "multiband/MMultiBandBands.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "presets/MPresetManagerBase.h"
#include "product/editor/MChannelModeMenu.h"
#include "streams/xml/MXMLItem.h"
#include "values/MValueEnum.h"
#include "values/MValueNumber.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutSide.h"

#include <memory>

namespace {

// Layouts are changed under the window lock in this mode.
constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr uint8_t kSingleLineCentred = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
// Both keys may be 0, because each names a value in the attached data of a different kind of box:
// one on the channel page, one in the surround window.
constexpr int32_t kModeKey = 0;
constexpr int32_t kChannelKey = 0;
// Compared word for word with the exception's message in OnExchangePresetsNow. It must stay equal
// to the text that is thrown, and untranslated, or a cancel would appear as an error.
constexpr const char* kCancelled = "Processing has been cancelled.";

MString T(const char* text) { return TranslateText(MString(text)); }

// Joins a bold title and its description into the marked-up text that Markup turns into content.
MString BoxText(const MString& title, const MString& description) {
  return MString("<p><b>") + title + MString("</b><p>") + description;
}

MContentRef Markup(const MString& text) {
  MContentRef content;
  content.GetWritableData().SetSTML(text);
  return content;
}

// Expects the window's first layout to be the grid, so the constructor makes the grid before the
// first page. With another first layout the page would exist but have no place in it.
MPanel* AddPage(MControl& window, const char* id, const char* caption) {
  auto* page = new MPanel(&window, MString(id), true);
  page->SetCaption(T(caption), MCaptionType::Normal);
  MSynchronizationGuard guard(window.GetWindowLock(), kExclusive);
  if (auto* grid = dynamic_cast<MLayoutGrid*>(window.layouts.GetAt(0))) grid->AppendControl(*page);
  return page;
}

// A row of its own below the rows before it.
MLayoutTop* AddRow(MControl& page, MControl& control) {
  // The lock covers both making the row and filling it, so no layout pass sees the row empty.
  MSynchronizationGuard guard(page.GetWindowLock(), kExclusive);
  auto* row = new MLayoutTop(&page);
  row->AppendControl(control);
  return row;
}

// Puts a second control beside the first in a row that AddRow returned.
void AppendToRow(MControl& page, MLayoutTop& row, MControl& control) {
  MSynchronizationGuard guard(page.GetWindowLock(), kExclusive);
  row.AppendControl(control);
}

// The states a check box may be in, for its byte.
uint8_t Flag(bool on) { return on ? 1 : 0; }

// Prefers the state of the box that sent the event; the fallback, the byte bound to that box,
// serves when the source is not a check box.
bool StateOf(MOnNotifyParams& params, uint8_t fallback) {
  auto* box = dynamic_cast<MCheckBox*>(params.source);
  return (box != nullptr ? box->GetState() : fallback) != 0;
}

}  // namespace

// --- construction ----------------------------------------------------------------------------

MQuorvaneSettingsWindow::MQuorvaneSettingsWindow(MQuorvaneAudioEffectPlugin& plugin_)
    : MWindow(nullptr, MString("Settings")), plugin(plugin_) {
  InitAsWindow(nullptr, T("Settings"), true, {0, 0}, {1, 1});
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    // A modeless window stays open while the user works elsewhere.
    coreFlags.closeWhenDeactivated = false;
    // The first layout of the window, two columns wide, which AddPage looks up at index 0.
    new MLayoutGrid(this, 2, 0);
  }
  // All four pages exist before the first Build method runs, since each of those dereferences its
  // page pointer.
  generalPage = AddPage(*this, "general", "General settings");
  crossoverPage = AddPage(*this, "Crossover", "Crossover");
  channelPage = AddPage(*this, "Channel", "Channel mode");
  modulatorPage = AddPage(*this, "Modulator", "Modulator & automation protection");
  BuildGeneralPage();
  BuildCrossoverPage();
  BuildChannelPage();
  BuildModulatorPage();
}

// Members are destroyed after this body but before the base class, so leaving the children to the
// base would let them outlive the bytes they are bound to.
MQuorvaneSettingsWindow::~MQuorvaneSettingsWindow() {
  // The boxes go first: they point at the groups and the state bytes.
  DeleteChildren(0);
}

// The box keeps the address of the state byte, so it must be a member of the window and never a
// local. The byte is set before the call, which lets the box start out right. Title and
// description come in untranslated.
MCheckBox* MQuorvaneSettingsWindow::AddBox(MPanel& page, const char* id, const char* title, const char* description,
                                           uint8_t& state, void (MQuorvaneSettingsWindow::*handler)(MOnNotifyParams&)) {
  auto* box = new MCheckBox(&page, MString(id), Markup(BoxText(T(title), T(description))), MValueLink<uint8_t>(&state));
  box->changed.AddHandler(this, handler);
  AddRow(page, *box);
  return box;
}

// Each setting follows one pattern: its value is copied to a byte in states_, and a box is bound
// to that byte. The plug-in itself changes only in the handler, so building the page alters
// nothing.
void MQuorvaneSettingsWindow::BuildGeneralPage() {
  MPanel& page = *generalPage;
  MBlockRampState& ramp = plugin.effectState.rampState;
  MMultiBandBands& bands = plugin.GetBands();

  // There is no separate on/off flag: the exchange counts as allowed while the preset manager
  // holds an exchange address.
  states_.onlineExchange = Flag(!plugin.pluginPresets.GetExchangeAddress().IsEmpty());
  onlineExchange = AddBox(page, "enableonlinepresetexchange", "Enable online preset exchange",
                          "This feature shares your presets and receives presets from other users.",
                          states_.onlineExchange, &MQuorvaneSettingsWindow::OnOnlinePresetExchangeChange);
  exchangeNow = new MButton(&page, MString("onlinepresetexchangenow"),
                            MContentRef::FromText(T("Exchange now!"), kSingleLineCentred));
  exchangeNow->onClick.AddHandler(this, &MQuorvaneSettingsWindow::OnExchangePresetsNow);
  // At its own width: sharing the row with the box would make the row twice
  // the box, and the window, whose two columns are as wide as the widest,
  // wider than a screen.
  exchangeNow->layoutRatio.x = 0;
  // The page's last layout is the row AddBox has just made, so this must come before any further
  // row is added to the page.
  AppendToRow(page, *dynamic_cast<MLayoutTop*>(page.layouts.GetAt(page.layouts.GetCount() - 1)), *exchangeNow);
  // The exchange only ever starts from this button, and only while the user
  // allows it.
  exchangeNow->SetEnabled(states_.onlineExchange != 0);

  states_.showConfirmations = Flag(plugin.GetConfirmationEnabled());
  showConfirmations = AddBox(page, "showconfirmations", "Show confirmations for destructive actions",
                             "Should a confirmation window be shown when reseting settings etc.?",
                             states_.showConfirmations, &MQuorvaneSettingsWindow::OnShowConfirmationsChange);
  states_.highQualityUpsampling = Flag(plugin.highQualityUpsampling);
  highQualityUpsampling =
      AddBox(page, "hqupsampling", "High-quality upsampling",
             "Provides maximum quality when upsampling, but requires more CPU and induces latency.",
             states_.highQualityUpsampling, &MQuorvaneSettingsWindow::OnHighQualityUpsamplingChange);
  // The ramp settings are atomics, so they are read with Load and reduced to 0 or 1 for the box.
  states_.sinc = Flag(ramp.sinc.Load() != 0);
  sinc = AddBox(page, "hqupsampling", "High-quality sinc interpolation",
                "Provides maximum audio quality, but requires more CPU and induces a little latency.", states_.sinc,
                &MQuorvaneSettingsWindow::OnSincChange);
  states_.synchronizePhase = Flag(ramp.synchronizePhase.Load() != 0);
  synchronizePhase = AddBox(page, "syncphase", "Synchronize phase",
                            "Makes all bands synchronized with each other. Assumes the same speed in all of them.",
                            states_.synchronizePhase, &MQuorvaneSettingsWindow::OnSynchronizePhaseChange);
  states_.dryWetAffectsInputGain = Flag(bands.dryWetAffectsInputGain != 0);
  dryWetAffectsInputGain =
      AddBox(page, "DryWetAffectsInputGain", "Dry/wet affects band gains",
             "When enabled, input gain of all bands is affected by the dry/wet setting.",
             states_.dryWetAffectsInputGain, &MQuorvaneSettingsWindow::OnDryWetAffectsInputGainChange);
  states_.dryWetAffectsInputPan = Flag(bands.dryWetAffectsInputPan != 0);
  dryWetAffectsInputPan =
      AddBox(page, "DryWetAffectsInputPan", "Dry/wet affects band panorama",
             "When enabled, input panorama of all bands is affected by the dry/wet setting.",
             states_.dryWetAffectsInputPan, &MQuorvaneSettingsWindow::OnDryWetAffectsInputPanChange);
  states_.automationCompatibilityMode = Flag(plugin.automationCompatibilityMode);
  automationCompatibilityMode =
      AddBox(page, "automationcompatibilitymode", "Automation compatibility mode",
             "Fixes host automation assignments. Note that it is a system global setting.",
             states_.automationCompatibilityMode, &MQuorvaneSettingsWindow::OnAutomationCompatibilityModeChange);
  // Read from a global function and not from the plug-in: the tablet mode is not a setting of this
  // one instance.
  states_.tabletMode = Flag(GetTabletMode() != 0);
  tabletMode = AddBox(page, "TabletMode", "Tablet mode",
                      "Enables better support for tablets at the expense of worse support for mouse.",
                      states_.tabletMode, &MQuorvaneSettingsWindow::OnTabletModeChange);
  states_.surroundActivated = Flag(plugin.GetSurroundEnabled());
  surroundActivated =
      AddBox(page, "SurroundActivated", "Activate surround",
             "You may disable surround for some older hosts, which do not support surround compliant plugins.",
             states_.surroundActivated, &MQuorvaneSettingsWindow::OnSurroundActivatedChange);

  // The default number of bands lives in the global configuration, so it is loaded from there and
  // may differ from the number of bands this plug-in now has.
  MXMLItem configuration{MString("Configuration")};
  plugin.LoadGlobalConfiguration(configuration);
  defaultBandCount = MMultiBandBands::ReadDefaultBandCount(configuration);
  // The value writes straight into the member defaultBandCount, within 1 to kMaxBands. The change
  // handler therefore finds the new number there and needs no range check.
  auto* count = new MValueNumber<int, int, 1, 0>(MValueLink<int>(&defaultBandCount), 1, MMultiBandBands::kMaxBands);
  defaultBands = new MTracker(&page, MString("DefaultBands"), count, true);
  defaultBands->changed.AddHandler(this, &MQuorvaneSettingsWindow::OnDefaultBandCountChange);
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    // Added after the last check box, so the caption and the tracker stand side by side below the
    // rows.
    new MLayoutGrid(&page, 2, 0);
  }
  AddLabeledControl(page, MContentRef::FromText(T("Default bands"), kSingleLineCentred), *defaultBands);
}

void MQuorvaneSettingsWindow::BuildCrossoverPage() {
  MPanel& page = *crossoverPage;
  MMultiBandBands& bands = plugin.GetBands();
  // Two flags describe three kinds of crossover. The fixed-Q flag counts only with linear phase:
  // flags 0 and 1 still tick the analog box, 1 and 0 the linear-phase box, 1 and 1 the hybrid box.
  const bool linear = bands.linearPhaseCrossover != 0;
  const bool fixedQ = bands.linearPhaseCrossoverFixedQ != 0;
  states_.crossover[0] = Flag(!linear);
  states_.crossover[1] = Flag(linear && !fixedQ);
  states_.crossover[2] = Flag(linear && fixedQ);

  // The kind is the index of the state byte and also, because the calls are made in the order 0,
  // 1, 2, the position in the group. OnCrossoverTypeChange switches on that position, so the calls
  // must keep this order.
  const auto addKind = [&](int32_t kind, const char* id, const char* title, const char* description) {
    crossoverBoxes[kind] =
        AddBox(page, id, title, description, states_.crossover[kind], &MQuorvaneSettingsWindow::OnCrossoverTypeChange);
    crossoverGroup.Add(crossoverBoxes[kind]);
  };
  addKind(0, "analogcrossover", "Analog crossover", "Minimum phase, fast, provides natural results.");

  // Indents the slope selector. The row is made between kinds 0 and 1 so that it stands directly
  // under the analog box.
  auto* spacer = new MSpacer(&page, MString("Spacer"), {kSpacerWidth, 1});
  MLayoutTop* row = AddRow(page, *spacer);
  // The selector works on this copy, which lets the handler compare it with the bands' value and
  // see whether the slope really changed.
  crossoverSlope = bands.crossoverMode.Load();
  crossoverMode = new MSelector(&page, MString("CrossoverMode"),
                                new MValueEnum<MCrossoverGeneralizedType>(MValueLink<int>(&crossoverSlope)), true);
  crossoverMode->changed.AddHandler(this, &MQuorvaneSettingsWindow::OnCrossoverModeChange);
  AppendToRow(page, *row, *crossoverMode);

  addKind(1, "lpcrossover", "Linear-phase crossover", "Slow, steep, induces latency.");
  addKind(2, "hybridcrossover", "Hybrid crossover", "Slow, steepness similar to analog crossover, induces latency.");
}

void MQuorvaneSettingsWindow::BuildChannelPage() {
  MPanel& page = *channelPage;
  const bool surround = plugin.GetSurroundEnabled();
  for (int32_t mode = 0; mode < kChannelModes; ++mode) {
    // Modes that are not offered get no box, so a position in the group need not equal the mode
    // number. If, say, mode 2 were left out, mode 3 would stand at position 2.
    if (!IsChannelModeOffered(mode)) continue;
    // Compared with the requested mode, the same value the header's caption is made from.
    states_.channelModes[mode] = Flag(plugin.requestedChannelMode == mode);
    auto* box = new MCheckBox(&page, MString(), Markup(ChannelModeItemText(mode)),
                              MValueLink<uint8_t>(&states_.channelModes[mode]));
    // Carries the mode number on the box, since the position cannot stand in for it.
    box->attachedData.Set(kModeKey, MTaggedValue::FromValue(mode));
    box->changed.AddHandler(this, &MQuorvaneSettingsWindow::OnChannelModeCheck);
    AddRow(page, *box);
    channelModeGroup.Add(box);
    channelModeBoxes[mode] = box;
  }
  // The surround flag was read once at the top of the method, so the button and the enabled state
  // of the surround mode always agree within one window.
  if (surround) {
    surroundSettings = new MButton(&page, MString("SurroundSettings"),
                                   MContentRef::FromText(T("Surround settings"), kSingleLineCentred));
    surroundSettings->onClick.AddHandler(this, &MQuorvaneSettingsWindow::OnSurroundSettings);
    AddRow(page, *surroundSettings);
  } else if (MCheckBox* last = channelModeBoxes[kSurroundChannelMode]) {
    // The surround mode stays visible but cannot be chosen while surround is off. The pointer is
    // null when that mode is not offered, hence the test.
    last->SetEnabled(false);
  }
}

void MQuorvaneSettingsWindow::BuildModulatorPage() {
  MPanel& page = *modulatorPage;
  // Turns the stored block size back into a level. A result outside the table's range leaves all
  // the boxes unticked.
  const int32_t selected = FindModulationProtectionChoice(plugin.modulationBlockSize.Load());
  for (int32_t level = 0; level < kProtectionLevels; ++level) {
    const MModulationProtectionChoice& choice = kModulationProtectionChoices[level];
    states_.protection[level] = Flag(level == selected);
    // All levels are added in table order with none skipped, so here the group position is the
    // level and no tag is needed.
    protectionBoxes[level] = AddBox(page, "", choice.name, choice.description, states_.protection[level],
                                    &MQuorvaneSettingsWindow::OnProtectionLevelCheck);
    protectionGroup.Add(protectionBoxes[level]);
  }
}

// --- helpers ---------------------------------------------------------------------------------

int32_t MQuorvaneSettingsWindow::CheckedPosition(const MCheckBoxGroup& group) {
  // A group can have a current box whose byte is 0, which counts as nothing checked. The byte is
  // read through the box's link, so it is the window's own state that decides.
  if (group.current == nullptr || *group.current->stateLink.target == 0) return -1;
  for (int32_t i = 0; i < group.members.GetCount(); ++i)
    if (group.members.GetAt(i) == group.current) return i;
  // Reached when the current box is not among the members; callers treat it like an empty choice.
  return -1;
}

// Loads the whole configuration, sets one attribute and saves it all, so the other attributes
// survive. If loading throws, nothing is saved. A failure is shown to the user here, so callers
// need only the result to decide whether to go on.
bool MQuorvaneSettingsWindow::WriteConfiguration(bool global, const char* key, const MString& value) {
  try {
    MXMLItem configuration{MString("Configuration")};
    if (global) {
      plugin.LoadGlobalConfiguration(configuration);
    } else {
      plugin.LoadPluginConfiguration(configuration);
    }
    configuration.SetAttribute(MString(key), value);
    if (global) {
      plugin.SaveGlobalConfiguration(configuration);
    } else {
      plugin.SavePluginConfiguration(configuration);
    }
    return true;
  } catch (const MException& e) {
    ShowFailure(e.GetMessage());
    return false;
  }
}

// The message is shown as it comes, without translation; this window is the owner of the dialog.
void MQuorvaneSettingsWindow::ShowFailure(const MString& message) {
  MMessageDialogWindow::ShowError(MContentRef::FromText(message, kSingleLineCentred), this);
}

void MQuorvaneSettingsWindow::ShowNotice(const MString& text) {
  MMessageDialogWindow::ShowInformation(MContentRef::FromText(text, kSingleLineCentred), this);
}

// --- general page ----------------------------------------------------------------------------

void MQuorvaneSettingsWindow::OnOnlinePresetExchangeChange(MOnNotifyParams& params) {
  // The handler acts in three steps: the address that switches the exchange on or off, then the
  // button, then the stored "1" or "0" in the plug-in's own configuration.
  const bool on = StateOf(params, states_.onlineExchange);
  // The user's choice holds in this instance even when it cannot be stored.
  plugin.pluginPresets.SetExchangeAddress(on ? MPresetManagerBase::GetExchangeServerAddress() : MString());
  if (exchangeNow != nullptr) exchangeNow->SetEnabled(on);
  WriteConfiguration(false, "OnlinePresetExchange", MString(on ? "1" : "0"));
}

void MQuorvaneSettingsWindow::OnExchangePresetsNow(MOnClickParams&) {
  // Both the box and the address must allow the exchange, so an address emptied elsewhere also
  // stops it.
  if (states_.onlineExchange == 0 || plugin.pluginPresets.GetExchangeAddress().IsEmpty()) return;
  // Turns away a click that arrives while an exchange is already running, when the button is
  // disabled.
  if (exchangeNow == nullptr || !exchangeNow->flags.enabled) return;
  int32_t added = 0;
  // The progress window delivers events while the exchange runs: no second
  // exchange may start inside it.
  exchangeNow->SetEnabled(false);
  try {
    added = MPresetManagerBase::ExchangePresetsOnline(plugin.pluginPresets,
                                                      MPresetManagerBase::GetExchangeServerAddress(), this);
    // Follows the box and not a plain true, because the user may have cleared the box while the
    // progress window was delivering events. The catch branch does the same, so the button is
    // never left disabled by a failure.
    exchangeNow->SetEnabled(states_.onlineExchange != 0);
  } catch (const MException& e) {
    exchangeNow->SetEnabled(states_.onlineExchange != 0);
    // A cancel is the user's own choice; a failure is shown.
    if (e.GetMessage() != MString(kCancelled)) ShowFailure(e.GetMessage());
    return;
  }
  // Nothing added is not an error: the user is told why the list may be unchanged.
  if (added == 0) {
    ShowNotice(
        T("There are no new presets available. Note that presets are managed by our administrators and this "
          "is done usually once a week."));
  } else {
    // The number replaces the placeholder after translation, so translators can move it. With
    // added at 3 the English text reads "3 presets have been added."
    ShowNotice(MStringFormatter::Create(T("{0} presets have been added.")).AddArgument(int64_t(added)).GetResult());
  }
}

void MQuorvaneSettingsWindow::OnShowConfirmationsChange(MOnNotifyParams& params) {
  const bool on = StateOf(params, states_.showConfirmations);
  try {
    // The product's setter may throw, so the failure is shown here instead of leaving the event
    // handler.
    plugin.SetConfirmationEnabled(on);
  } catch (const MException& e) {
    ShowFailure(e.GetMessage());
  }
}

void MQuorvaneSettingsWindow::OnHighQualityUpsamplingChange(MOnNotifyParams& params) {
  // The up-samplers take it when processing is next prepared.
  plugin.highQualityUpsampling = StateOf(params, states_.highQualityUpsampling);
}

void MQuorvaneSettingsWindow::OnSincChange(MOnNotifyParams& params) {
  const uint8_t on = Flag(StateOf(params, states_.sinc));
  MRelaxedAtomic<uint8_t>& setting = plugin.effectState.rampState.sinc;
  // An event without a real change stops here, which avoids preparing the processing again for
  // nothing.
  if (setting.Load() == on) return;
  setting = on;
  // The setting is stored first, so that the preparation already works with it.
  plugin.InitProcessing();
}

void MQuorvaneSettingsWindow::OnSynchronizePhaseChange(MOnNotifyParams& params) {
  // Stored without preparing the processing again, unlike the sinc setting above.
  plugin.effectState.rampState.synchronizePhase = StateOf(params, states_.synchronizePhase) ? 1 : 0;
}

void MQuorvaneSettingsWindow::OnDryWetAffectsInputGainChange(MOnNotifyParams& params) {
  // Written to the band layer directly; the box's text describes it as one setting for all bands.
  plugin.GetBands().dryWetAffectsInputGain = Flag(StateOf(params, states_.dryWetAffectsInputGain));
}

void MQuorvaneSettingsWindow::OnDryWetAffectsInputPanChange(MOnNotifyParams& params) {
  plugin.GetBands().dryWetAffectsInputPan = Flag(StateOf(params, states_.dryWetAffectsInputPan));
}

void MQuorvaneSettingsWindow::OnAutomationCompatibilityModeChange(MOnNotifyParams& params) {
  const bool on = StateOf(params, states_.automationCompatibilityMode);
  // Applies at the next renumbering: the open instance keeps its indices.
  plugin.automationCompatibilityMode = on;
  // Stored in the global configuration, as the box announces. When the save fails the user has
  // already seen the error, so the notice about restarting is left out.
  if (!WriteConfiguration(true, "AutomationCompatibilityMode", MString(on ? "1" : "0"))) return;
  ShowNotice(
      T("The automation compatibility mode has been changed. You need to restart the plugin in order for the settings "
        "to change effect. Note that this setting should be disabled only if your host does not select correct "
        "parameters after updating the plugin."));
}

void MQuorvaneSettingsWindow::OnTabletModeChange(MOnNotifyParams& params) {
  // Set before saving, so the mode applies in the running process even if it cannot be stored.
  SetTabletMode(int8_t(StateOf(params, states_.tabletMode) ? 1 : 0));
  try {
    plugin.SaveTabletMode();
  } catch (const MException& e) {
    ShowFailure(e.GetMessage());
  }
}

void MQuorvaneSettingsWindow::OnSurroundActivatedChange(MOnNotifyParams& params) {
  const bool on = StateOf(params, states_.surroundActivated);
  try {
    plugin.SetSurroundEnabled(on);
  } catch (const MException& e) {
    ShowFailure(e.GetMessage());
    // Leaves before the notice, which would otherwise ask for a restart after a change that
    // failed.
    return;
  }
  ShowNotice(
      T("Please restart your host for the settings to take effect. You may also need to make your host "
        "rescan the plugins."));
}

// Takes the number from the member the tracker is bound to, so the event's parameters are not
// needed. The bands of the open plug-in are not touched.
void MQuorvaneSettingsWindow::OnDefaultBandCountChange(MOnNotifyParams&) {
  // New plug-ins read it when they are made.
  WriteConfiguration(true, "DefaultBandCount", MString::FromInteger(defaultBandCount));
}

// --- crossover page --------------------------------------------------------------------------

void MQuorvaneSettingsWindow::OnCrossoverTypeChange(MOnNotifyParams&) {
  MMultiBandBands& bands = plugin.GetBands();
  // Each flag that changes is followed by the band layer's update.
  const auto set = [&](MRelaxedAtomic<uint8_t>& flag, bool on) {
    // A flag that already has the wanted value is left alone, so the band layer is updated only
    // for real changes. Going from analog to hybrid with the fixed-Q flag at 0 changes both flags
    // and gives two updates; going on to linear-phase changes one flag and gives one.
    if ((flag.Load() != 0) == on) return;
    flag = Flag(on);
    bands.OnGlobalChange(false);
  };
  // The positions are those set up by BuildCrossoverPage: 0 analog, 1 linear-phase, 2 hybrid.
  switch (CheckedPosition(crossoverGroup)) {
    case 0:
      set(bands.linearPhaseCrossover, false);
      // The fixed-Q flag keeps its value here, since it has no say while linear phase is off.
      break;
    case 1:
      set(bands.linearPhaseCrossover, true);
      set(bands.linearPhaseCrossoverFixedQ, false);
      break;
    case 2:
      set(bands.linearPhaseCrossover, true);
      set(bands.linearPhaseCrossoverFixedQ, true);
      break;
    // No box is checked, so neither the flags nor the processing are touched.
    default:
      return;
  }
  // Also brings the linear-phase crossover's latency to the host.
  plugin.InitProcessing();
}

void MQuorvaneSettingsWindow::OnCrossoverModeChange(MOnNotifyParams&) {
  MMultiBandBands& bands = plugin.GetBands();
  // The selector has already written the new slope to crossoverSlope. An equal value skips the
  // band layer's update, but not the preparation of the processing below.
  if (crossoverSlope != bands.crossoverMode.Load()) {
    bands.crossoverMode = crossoverSlope;
    bands.OnGlobalChange(false);
  }
  plugin.InitProcessing();
}

// --- channel page ----------------------------------------------------------------------------

void MQuorvaneSettingsWindow::OnChannelModeCheck(MOnNotifyParams&) {
  const int32_t position = CheckedPosition(channelModeGroup);
  // Nothing is checked, so the plug-in keeps its mode.
  if (position < 0) return;
  // Reads the mode number from the box, because positions shift when a mode is not offered.
  const MTaggedValue* tag = channelModeGroup.members.GetAt(position)->attachedData.Get(kModeKey);
  // A box without a plain value under the key is ignored rather than read as mode 0.
  if (tag == nullptr || tag->GetKind() != MTaggedValue::KindValue) return;
  plugin.SetChannelMode(int32_t(tag->GetValue()));
}

void MQuorvaneSettingsWindow::OnSurroundSettings(MOnClickParams&) {
  // The window lives on the heap but is owned by this function: ShowModal returns once it is
  // closed, and the pointer then deletes it. Its changes reach the plug-in box by box while it is
  // open, so there is no result to collect.
  auto window = std::make_unique<SurroundSettingsWindow>(plugin);
  window->ShowModal(this);
}

// --- modulator page --------------------------------------------------------------------------

void MQuorvaneSettingsWindow::OnProtectionLevelCheck(MOnNotifyParams&) {
  const int32_t position = CheckedPosition(protectionGroup);
  if (position < 0) return;
  // The new size is worked out on a local copy and stored once, so a thread reading the atomic
  // sees either the old size or the final one.
  int32_t size = plugin.modulationBlockSize.Load();
  SetProtectionBlockSize(size, position);
  plugin.modulationBlockSize = size;
}

// --- surround settings -----------------------------------------------------------------------

MString MQuorvaneSettingsWindow::SurroundSettingsWindow::SpeakerName(int32_t layout, int32_t channel) {
  // One row for each layout, 5.1, 6.1 and 7.1, and one column for each channel. Null marks a
  // channel the layout does not have: index 6 is nothing in 5.1, "C surround" in 6.1 and "L
  // center" in 7.1.
  static const char* const kNames[kLayouts][kChannels] = {
      {"L", "R", "C", "LFe", "L surr", "R surr", nullptr, nullptr},
      {"L", "R", "C", "LFe", "L surr", "R surr", "C surround", nullptr},
      {"L", "R", "C", "LFe", "L surr", "R surr", "L center", "R center"},
  };
  // An index out of range gives the same empty name as a channel without a speaker, so callers
  // need a single test.
  if (layout < 0 || layout >= kLayouts || channel < 0 || channel >= kChannels) return MString();
  const char* name = kNames[layout][channel];
  return name != nullptr ? MString(name) : MString();
}

// Lays out a table with one row per channel: its check box, its number and the speaker it feeds in
// each layout. The grid is filled cell by cell in reading order, so every row must use up exactly
// as many cells as there are columns.
MQuorvaneSettingsWindow::SurroundSettingsWindow::SurroundSettingsWindow(MQuorvaneAudioEffectPlugin& plugin_)
    : MWindow(nullptr, MString("SurroundSettings")), plugin(plugin_) {
  InitAsWindow(nullptr, T("Surround settings"), true, {0, 0}, {1, 1});
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    coreFlags.closeWhenDeactivated = false;
  }
  channelsPanel = new MPanel(this, MString("EnabledChannels"), true);
  MLayoutGrid* grid = nullptr;
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    (new MLayoutTop(this))->AppendControl(*channelsPanel);
    // Column count: the check box, the channel number and one column for each layout, which makes
    // 5 with three layouts.
    grid = new MLayoutGrid(channelsPanel, 1 + 1 + kLayouts, 0);
  }
  // Makes a label and puts it in the next free cell. The lock is taken only for the grid, after
  // the label has been made.
  const auto addStatic = [&](const MString& id, const MString& text) {
    auto* label = new MStatic(channelsPanel, id, MContentRef::FromText(text, kSingleLineCentred), false);
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    grid->AppendControl(*label);
  };
  // Uses up a cell without a control, which keeps the cells after it in their columns.
  const auto skipCell = [&] {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    grid->SkipCells(1);
  };

  // The header row starts with an empty cell, since the check box column has no caption.
  skipCell();
  addStatic(MString("Number"), T("Channel"));
  addStatic(MString("5.1"), MString("5.1"));
  addStatic(MString("6.1"), MString("6.1"));
  addStatic(MString("7.1"), MString("7.1"));

  // Prefixes for the label ids. With the channel number appended each id stays distinct, for
  // instance "511" for channel 1 in 5.1 and "711" in 7.1.
  const char* const layoutIds[kLayouts] = {"51", "61", "71"};
  for (int32_t c = 0; c < kChannels; ++c) {
    // Users count channels from 1 while the plug-in counts from 0: the first row shows 1 and its
    // tag holds 0.
    const MString number = MString::FromInteger(c + 1);
    states_[c] = Flag(plugin.requestedSurroundChannels[c]);
    auto* box = new MCheckBox(channelsPanel, MString("check") + number, MContentRef::FromText(MString(), 0),
                              MValueLink<uint8_t>(&states_[c]));
    // The tag holds the index from 0 that SetSurroundChannelEnabled receives, not the number
    // shown.
    box->attachedData.Set(kChannelKey, MTaggedValue::FromValue(c));
    box->changed.AddHandler(this, &SurroundSettingsWindow::OnChannelCheck);
    channelBoxes[c] = box;
    {
      MSynchronizationGuard guard(GetWindowLock(), kExclusive);
      grid->AppendControl(*box);
    }
    addStatic(MString("index") + number, number);
    for (int32_t layout = 0; layout < kLayouts; ++layout) {
      const MString name = SpeakerName(layout, c);
      // In the row of channel 7 the 5.1 cell is skipped, so that "C surround" stands under 6.1 and
      // "L center" under 7.1. Without the skip both names would move one column to the left.
      if (name.IsEmpty()) {
        skipCell();
      } else {
        addStatic(MString(layoutIds[layout]) + number, name);
      }
    }
  }
}

// The boxes are bound to this window's own states_, so they are deleted while that array still
// exists.
MQuorvaneSettingsWindow::SurroundSettingsWindow::~SurroundSettingsWindow() { DeleteChildren(0); }

// These boxes form no group: any number of channels may be on, and each event changes only the
// channel of the box that sent it.
void MQuorvaneSettingsWindow::SurroundSettingsWindow::OnChannelCheck(MOnNotifyParams& params) {
  auto* box = dynamic_cast<MCheckBox*>(params.source);
  if (box == nullptr) return;
  const MTaggedValue* tag = box->attachedData.Get(kChannelKey);
  // A missing or different tag must not be taken for channel 0, so the event is dropped.
  if (tag == nullptr || tag->GetKind() != MTaggedValue::KindValue) return;
  plugin.SetSurroundChannelEnabled(int32_t(tag->GetValue()), box->GetState() != 0);
}
