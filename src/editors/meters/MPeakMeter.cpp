/*
 * Builds level and gain reduction meters from one bar per channel, and the axis panels that go
 * with them. Audio blocks are reduced to their peak and stored in levels; UpdateDisplay later
 * reads levels on the GUI thread and writes the ranges that the bars draw. Item carries the common
 * parts: name label, peak button, bars and channel menu. Items reach each other through group,
 * which holds the first shown channel and lets one click reset the peaks of all its items. The
 * templates are instantiated at the end for two argument sets.
 */
#include "editors/meters/MPeakMeter.h"

#include "controls/buttons/MButton.h"
#include "controls/content/MControlContent.h"
#include "controls/content/MStaticAxis.h"
#include "controls/core/MControlWindowBridge.h"
#include "foundation/threads/MControlInvalidator.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MGuiThread.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MTextLayout.h"
#include "lists/MMenu.h"
#include "lists/MMenuItem.h"
#include "values/ValueTexts.h"
#include "windowing/MWindowSystem.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint8_t kSingleLineCentred = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
constexpr uint8_t kNameTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre | MTextLayout::kCentre;
constexpr uint8_t kCtrlBit = 16;
constexpr int32_t kCheckBoxOffIcon = 47;
constexpr int32_t kCheckBoxOnIcon = 48;

MContentRef Text(const MString& text) { return MContentRef::FromText(text, kSingleLineCentred); }

}  // namespace

// True only while there is a window system and the invalidator still has its control. The null
// test must come before the call.
bool MPeakMeterIsActive(const MControlInvalidator* invalidator) noexcept {
  return control_window::GetWindowSystem() != nullptr && invalidator != nullptr && invalidator->HasControl();
}

// --- Item --------------------------------------------------------------------------------------

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
MPeakMeter<M, C, B, P4, P5, P6, P7>::Item::Item(MControl* parent, const MString& id) : MContainer(parent, id) {
  layoutRatio.x = 0;
}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
MPeakMeter<M, C, B, P4, P5, P6, P7>::Item::~Item() {
  // The menu goes while the item is still whole, because its closing can call OnChannelMenuItem,
  // which reads the item's fields.
  DropChannelMenu();
}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
void MPeakMeter<M, C, B, P4, P5, P6, P7>::Item::AddNameLabel(const MString& id) {
  if (id.IsEmpty()) return;
  auto* name = new MStatic(this, MString("name"), MContentRef::FromText(id, kNameTextFlags), true);
  // Its text, not the style's minimum for a static (a label's width), sets
  // how narrow the meter may be: a strip of meters fits beside the editor.
  name->SetControlType(MControlType::NoBackground);
  MSynchronizationGuard guard(GetWindowLock(), MERWLock::kExclusive);
  name->font = MStdFont::Bold;
  (new MLayoutTop(this))->AppendControl(*name);
}

// Called by the meter constructors before they attach their ranges, since the bars do not exist
// earlier. Adds the name at the top, the peak button at the bottom when B is 1, and a row with the
// channel bars.
template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
void MPeakMeter<M, C, B, P4, P5, P6, P7>::Item::BuildChannels(const MString& id, int32_t count) {
  AddNameLabel(id);
  if constexpr (B == 1) {
    peakButton = new MButton(this, MString("peak"), Text(MString(" ")));
    peakButton->SetButtonLook(false);
    {
      MSynchronizationGuard guard(GetWindowLock(), MERWLock::kExclusive);
      peakButton->font = MStdFont::Normal;
      peakButton->minimalSize = {32, 16};
      peakButton->layoutRatio = {100, 0};
      (new MLayoutBottom(this))->AppendControl(*peakButton);
    }
    peakButton->onClick.AddHandler(this, &Item::OnPeakButtonClick);
    peakButton->rightClicked.AddHandler(this, &Item::OnBarRightClick);
  }
  MLayoutHorizontal* row = nullptr;
  {
    MSynchronizationGuard guard(GetWindowLock(), MERWLock::kExclusive);
    row = new MLayoutHorizontal(this);
  }
  // The loop stops at C whatever count says, so it cannot run past the bars array. Bars beyond
  // shownChannels are made as well but hidden, so UpdateChannelVisibility can show them later
  // without building anything.
  for (int32_t i = 0; i < count && i < C; ++i) {
    bars[i] = new MBarMeter(this, "Channel" + MString::FromInteger(i));
    bars[i]->rightClicked.AddHandler(this, &Item::OnBarRightClick);
    bars[i]->SetVisible(i < shownChannels);
    // The guard is declared last so that the exclusive lock covers just the change of the layout,
    // not the making of the bar.
    MSynchronizationGuard guard(GetWindowLock(), MERWLock::kExclusive);
    row->AppendControl(*bars[i]);
  }
}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
void MPeakMeter<M, C, B, P4, P5, P6, P7>::Item::OnBarRightClick(MOnClickParams& params) {
  // The menu is shown at the clicked control; a click without a source uses the item itself.
  ShowChannelMenu(params.source != nullptr ? params.source : this);
}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
void MPeakMeter<M, C, B, P4, P5, P6, P7>::Item::ResetPeak() {
  levels->ResetPeak();
}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
void MPeakMeter<M, C, B, P4, P5, P6, P7>::Item::DropChannelMenu() {
  // A shown menu reports its closing while it is deleted: by then the item
  // must no longer point at it.
  MMenu* old = channelMenu;
  channelMenu = nullptr;
  // ownsMenu is left as it is: a second call deletes a null pointer, which does nothing.
  if (ownsMenu) delete old;
}

// Offers each run of neighbouring channels that the meters can show at once. The menu is built
// anew on each call, so the check mark and the channel counts are those of the moment.
template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
void MPeakMeter<M, C, B, P4, P5, P6, P7>::Item::ShowChannelMenu(MControl* sender) {
  if (group == nullptr) return;
  DropChannelMenu();
  channelMenu = new MMenu(this, MString());
  ownsMenu = true;
  const int32_t n = group->channelCount;
  const int32_t k = group->meteredChannels;
  const int32_t first = group->firstChannel;
  // With 6 channels and 2 metered, f runs from 0 to 4 and the texts go from "Show channels 1 & 2"
  // to "Show channels 5 & 6".
  for (int32_t f = 0; f <= n - k; ++f) {
    MString text("Show channels ");
    for (int32_t c = f; c < f + k; ++c) {
      if (c > f) text = text + MString(" & ");
      text = text + MString::FromInteger(c + 1);
    }
    // The text counts channels from 1, but the item's value is the index from 0 that
    // OnChannelMenuItem stores in firstChannel.
    auto* item = new MMenuItem(text, f == first ? kCheckBoxOnIcon : kCheckBoxOffIcon, uint64_t(f));
    MSynchronizationGuard guard(channelMenu->GetWindowLock(), MERWLock::kExclusive);
    channelMenu->AddItem(item);
  }
  // When all channels fit there is nothing to choose. The menu is not shown and stays with the
  // item until the next DropChannelMenu.
  if (n <= k) return;
  // The choice comes back through this event, so the handler is attached before the menu is shown.
  channelMenu->closed.AddHandler(this, &Item::OnChannelMenuItem);
  channelMenu->ShowModeless(sender);
}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
void MPeakMeter<M, C, B, P4, P5, P6, P7>::Item::OnChannelMenuItem(MOnNotifyParams&) {
  // A menu being deleted by DropChannelMenu gets here with channelMenu already null, so its
  // closing leaves the choice alone.
  if (group == nullptr || channelMenu == nullptr) return;
  const int64_t chosen = int64_t(channelMenu->chosenValue);
  // The value is compared as a signed number, so one with its top bit set is refused along with
  // those past the last channel.
  if (chosen >= 0 && chosen < group->channelCount) group->firstChannel = int32_t(chosen);
}

// A plain click resets the peaks of the whole group, a click with Ctrl just this item's. An item
// without a group resets its own in both cases.
template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
void MPeakMeter<M, C, B, P4, P5, P6, P7>::Item::OnPeakButtonClick(MOnClickParams&) {
  // Stays 0 when there is no window system, which then counts as a click without Ctrl.
  uint8_t modifiers = 0;
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->GetModifierState(modifiers);
  if constexpr (B == 1) {
    if ((modifiers & kCtrlBit) == 0 && group != nullptr) {
      for (Item* item : group->items)
        if (item != nullptr) item->ResetPeak();
      // One repaint request after the loop covers all the items that were reset.
      if (group->invalidator != nullptr) group->invalidator->InvalidateAll();
      return;
    }
  }
  ResetPeak();
}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
void MPeakMeter<M, C, B, P4, P5, P6, P7>::Item::SetSampleRate(const double* rate) {
  // Without a rate, levels keeps the one it has.
  if (rate != nullptr) levels->SetSampleRate(*rate);
}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
void MPeakMeter<M, C, B, P4, P5, P6, P7>::Item::SetChannelCount(int32_t count) {
  // The display loops use shownChannels as their bound, so the clamp keeps them inside the arrays
  // of C entries: with C = 8 a count of 12 becomes 8. The bars themselves change in
  // UpdateChannelVisibility.
  shownChannels = std::clamp(count, 0, C);
}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
void MPeakMeter<M, C, B, P4, P5, P6, P7>::Item::UpdateChannelVisibility() {
  // An entry is null when BuildChannels was given a count below C. The minimal size is worked out
  // afterwards, as the set of visible bars may have changed.
  for (int32_t i = 0; i < C; ++i)
    if (bars[i] != nullptr) bars[i]->SetVisible(i < shownChannels);
  DetectMinimalSize();
}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
MString MPeakMeter<M, C, B, P4, P5, P6, P7>::Item::FormatValue(double value) {
  return FormatDecibelsNumber(value);
}

// The base stores nothing; PeakMeter and GainReductionMeter have their own versions that write to
// levels.
template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
void MPeakMeter<M, C, B, P4, P5, P6, P7>::Item::SetLevel(int32_t, double, int32_t) {}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
void MPeakMeter<M, C, B, P4, P5, P6, P7>::Item::ProcessBlock(int32_t channel, const float* samples, int32_t count) {
  // The block is reduced to a single peak, passed on with the number of samples it stands for.
  SetLevel(channel, Levels::BlockPeak(samples, count), count);
}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
void MPeakMeter<M, C, B, P4, P5, P6, P7>::Item::SetSecondaryLevel(int32_t, double, int32_t) {}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
void MPeakMeter<M, C, B, P4, P5, P6, P7>::Item::ProcessSecondaryBlock(int32_t channel, const float* samples,
                                                                      int32_t count) {
  SetSecondaryLevel(channel, Levels::BlockPeak(samples, count), count);
}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
void MPeakMeter<M, C, B, P4, P5, P6, P7>::Item::UpdateDisplay() {
  // The adapter asks for an update after every audio block; the button's
  // text belongs to the GUI thread, so only the editor's own update shows it.
  if (!IsGuiThreadOrNone()) return;
  if constexpr (B == 1) {
    if (peakButton != nullptr) peakButton->SetContent(Text(FormatValue(levels->GetPeak())));
  }
}

// --- PeakMeter ---------------------------------------------------------------------------------

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
MPeakMeter<M, C, B, P4, P5, P6, P7>::PeakMeter::PeakMeter(MControl* parent, const MString& id) : Item(parent, id) {
  for (int32_t c = 0; c < C; ++c) {
    // Both ranges change from colour A to colour B at 0.9 of the bar's default scale of 0 to 1.
    levelRanges[c].split = 0.9;
    holdRanges[c].split = 0.9;
  }
  // Asking for all C bars is what lets the loop below use each entry without a null test.
  this->BuildChannels(id, C);
  for (int32_t c = 0; c < C; ++c) {
    // The order matters: later ranges are painted over earlier ones, so the hold mark stays
    // visible on top of the level. The bars only point at the ranges, which remain members of the
    // meter.
    this->bars[c]->AddRange(&levelRanges[c]);
    this->bars[c]->AddRange(&holdRanges[c]);
  }
}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
void MPeakMeter<M, C, B, P4, P5, P6, P7>::PeakMeter::ResetState() {
  this->levels->ResetState();
  // The peak number has a reset of its own in levels, so clearing the state alone would not be
  // enough here.
  if constexpr (B == 1) this->levels->ResetPeak();
}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
void MPeakMeter<M, C, B, P4, P5, P6, P7>::PeakMeter::SetLevel(int32_t channel, double level, int32_t samples) {
  this->levels->SetLevel(channel, level, samples);
}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
void MPeakMeter<M, C, B, P4, P5, P6, P7>::PeakMeter::UpdateDisplay() {
  // Tested here as well as in Item::UpdateDisplay, because the ranges are written before that
  // call.
  if (!IsGuiThreadOrNone()) return;
  for (int32_t c = 0; c < this->shownChannels; ++c) {
    levelRanges[c].SetEnd(this->levels->DisplayLevel(c));
    const double hold = this->levels->DisplayHold(c);
    // Equal start and end light exactly one cell, the hold mark. A hold of 0 lights none, since
    // DrawSegment skips segments that end at the minimum.
    holdRanges[c].SetStart(hold);
    holdRanges[c].SetEnd(hold);
  }
  Item::UpdateDisplay();
}

// --- GainReductionMeter ------------------------------------------------------------------------

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
MPeakMeter<M, C, B, P4, P5, P6, P7>::GainReductionMeter::GainReductionMeter(MControl* parent, const MString& id,
                                                                            int32_t colorIndex)
    : Item(parent, id) {
  for (int32_t c = 0; c < C; ++c) {
    levelRanges[c].colorIndex = colorIndex;
    holdRanges[c].colorIndex = colorIndex;
    // An unfed meter shows no reduction.
    levelRanges[c].SetStart(1.0);
    // The end stays at 1.0 from here on and UpdateDisplay moves just the start, so the bar hangs
    // from the top of the scale and grows downwards with the reduction.
    levelRanges[c].SetEnd(1.0);
  }
  this->BuildChannels(id, C);
  for (int32_t c = 0; c < C; ++c) {
    this->bars[c]->AddRange(&levelRanges[c]);
    this->bars[c]->AddRange(&holdRanges[c]);
  }
}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
void MPeakMeter<M, C, B, P4, P5, P6, P7>::GainReductionMeter::ResetState() {
  // Unlike PeakMeter, this leaves the peak number standing; ResetPeak clears it.
  this->levels->ResetState();
}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
MString MPeakMeter<M, C, B, P4, P5, P6, P7>::GainReductionMeter::FormatValue(double value) {
  // The stored value is a reduction, so it is turned back into a gain first: 0.75 becomes 0.25,
  // about -12 dB.
  return FormatDecibelsNumber(1.0 - value);
}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
void MPeakMeter<M, C, B, P4, P5, P6, P7>::GainReductionMeter::SetLevel(int32_t channel, double gain, int32_t samples) {
  // Replaced before the subtraction: NaN or infinity counts as no reduction and does not get into
  // levels.
  if (!std::isfinite(gain)) gain = 1.0;
  this->levels->SetLevel(channel, std::max(0.0, 1.0 - gain), samples);
}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
double MPeakMeter<M, C, B, P4, P5, P6, P7>::GainReductionMeter::Place(double gain) const {
  // The root gives low gains more room: 0.25 sits at 0.5 and 0.01 at 0.1. The max keeps a gain
  // below 0 out of the root.
  return std::sqrt(std::max(gain, 0.0));
}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
void MPeakMeter<M, C, B, P4, P5, P6, P7>::GainReductionMeter::UpdateDisplay() {
  if (!IsGuiThreadOrNone()) return;
  for (int32_t c = 0; c < this->shownChannels; ++c) {
    // GetPower is squared, hence the root, while the held value is used as it is. A power of 0.25
    // is a reduction of 0.5, a gain of 0.5 and a place of about 0.71.
    levelRanges[c].SetStart(Place(1.0 - std::sqrt(this->levels->GetPower(c))));
    const double hold = Place(1.0 - this->levels->GetHeld(c));
    holdRanges[c].SetStart(hold);
    holdRanges[c].SetEnd(hold);
  }
  Item::UpdateDisplay();
}

// The base constructor runs before minDb is set, so it must not come to depend on Place.
template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
MPeakMeter<M, C, B, P4, P5, P6, P7>::GainReductionMeterLogarithmic::GainReductionMeterLogarithmic(MControl* parent,
                                                                                                  const MString& id,
                                                                                                  int32_t colorIndex,
                                                                                                  double minimumDb)
    : GainReductionMeter(parent, id, colorIndex), minDb(minimumDb) {}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
double MPeakMeter<M, C, B, P4, P5, P6, P7>::GainReductionMeterLogarithmic::Place(double gain) const {
  // A gain of 0 (or below) sits at the bottom.
  if (!(gain > 0.0)) return 0.0;
  // Maps minDb to 0 and 0 dB to 1: with minDb -40 a gain of 0.1, which is -20 dB, sits at 0.5.
  // Gains above 1 stay at the top. minDb must be below 0, or the divisor vanishes or changes sign.
  return std::clamp((20.0 * std::log10(gain) - minDb) / (0.0 - minDb), 0.0, 1.0);
}

// --- axes --------------------------------------------------------------------------------------

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
MPeakMeter<M, C, B, P4, P5, P6, P7>::AxisBase::AxisBase(MControl* parent, bool narrow) : MContainer(parent, MString()) {
  layoutRatio.x = 0;
  auto* name = new MStatic(this, MString("name"), Text(MString()), false);
  MStatic* content = nullptr;
  // Made under the same condition as the peak button of an item and as high as that button's
  // minimal height, 16, so a panel beside a meter reserves matching space below its axis.
  if constexpr (B == 1) content = new MStatic(this, MString("Content"), Text(MString(" ")), false);
  MSynchronizationGuard guard(GetWindowLock(), MERWLock::kExclusive);
  name->minimalSize.x = narrow ? 21 : 32;
  (new MLayoutTop(this))->AppendControl(*name);
  if (content != nullptr) {
    content->font = MStdFont::Small;
    content->minimalSize.y = 16;
    content->layoutRatio = {0, 0};
    (new MLayoutBottom(this))->AppendControl(*content);
  }
}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
MPeakMeter<M, C, B, P4, P5, P6, P7>::AxisdB::AxisdB(MControl* parent) : AxisBase(parent, false) {
  // The axis control keeps a pointer to the renderer, a member of this panel, so the destructor
  // has to cut that link.
  axis = new MStaticAxis(this, MString("dB"), &renderer);
  axis->options.ticks = false;
  axis->options.mirrored = false;
  this->SetClientControl(axis);
}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
MPeakMeter<M, C, B, P4, P5, P6, P7>::AxisdB::~AxisdB() {
  // The axis control is deleted after the renderer; it must not draw from
  // it. A parent that deletes this panel has deleted the axis already.
  if (!this->children.IsEmpty()) axis->renderer = nullptr;
  renderer.Clear();
}

// Makes the frame without an axis; Create adds it once the renderer has its range.
template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
MPeakMeter<M, C, B, P4, P5, P6, P7>::AxisdBLogarithmic::AxisdBLogarithmic(MControl* parent) : AxisBase(parent, false) {}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
MPeakMeter<M, C, B, P4, P5, P6, P7>::AxisdBLogarithmic::~AxisdBLogarithmic() {
  // The null test covers a panel that was not finished by Create. With no children left, the axis
  // is already deleted and its pointer must not be followed.
  if (axis != nullptr && !this->children.IsEmpty()) axis->renderer = nullptr;
  renderer.Clear();
}

template <int32_t M, int32_t C, int32_t B, int32_t P4, int32_t P5, int32_t P6, int32_t P7>
typename MPeakMeter<M, C, B, P4, P5, P6, P7>::AxisdBLogarithmic*
MPeakMeter<M, C, B, P4, P5, P6, P7>::AxisdBLogarithmic::Create(MControl* parent, bool mirrored, bool ticks,
                                                               double minDb, double maxDb, int32_t step) {
  // A step below 1 asks for a quarter of the range, rounded: -40 to 0 dB gives 10, and -50 to 0 dB
  // gives 13.
  if (step < 1) step = static_cast<int32_t>(std::floor((maxDb - minDb) * 0.25 + 0.5));
  auto* panel = new AxisdBLogarithmic(parent);
  // The range is set before the axis control exists, so the axis never sees an unset renderer.
  panel->renderer.SetRange(minDb, maxDb, step, true);
  panel->renderer.minorLines = false;
  panel->axis = new MStaticAxis(panel, MString("dB"), &panel->renderer);
  panel->axis->options.ticks = ticks;
  panel->axis->options.mirrored = mirrored;
  panel->SetClientControl(panel->axis);
  return panel;
}

// The member definitions are in this source file, so other files can link only against the
// argument sets listed here. A new set needs its own lines.
template class MPeakMeter<4, 8, 1, 1, 0, 32, 32>::Item;
template class MPeakMeter<4, 8, 1, 1, 0, 32, 32>::PeakMeter;
template class MPeakMeter<4, 8, 1, 1, 0, 32, 32>::GainReductionMeter;
template class MPeakMeter<4, 8, 1, 1, 0, 32, 32>::GainReductionMeterLogarithmic;
template class MPeakMeter<4, 8, 1, 1, 0, 32, 32>::AxisBase;
template class MPeakMeter<4, 8, 1, 1, 0, 32, 32>::AxisdB;
template class MPeakMeter<4, 8, 1, 1, 0, 32, 32>::AxisdBLogarithmic;
// With B = 0 these meters have no peak button, and their axis panels no bottom static. This set
// leaves out the gain reduction meters and the logarithmic axis.
template class MPeakMeter<10, 2, 0, 1, 0, 32, 32>::Item;
template class MPeakMeter<10, 2, 0, 1, 0, 32, 32>::PeakMeter;
template class MPeakMeter<10, 2, 0, 1, 0, 32, 32>::AxisBase;
template class MPeakMeter<10, 2, 0, 1, 0, 32, 32>::AxisdB;
