/*
 * Ties one MValue, or two that form a range, to a control that shows them as text and lets the
 * user change them by steps, keys, dragging, a menu or typed text. A typical change holds Lock()
 * exclusively while it reads the old position, sets the value, records the move with NoteChange
 * and rebuilds the text with Refresh; PostNotify follows when that guard is gone. Readers take the
 * lock shared, and contentLock_ is taken inside it for the content alone. Menus and dialogs open
 * after the guards are released, so the value may have changed by the time they answer.
 */
#include "controls/values/MControlValue.h"

#include "controls/buttons/MButton.h"
#include "controls/core/MControlDialogs.h"
#include "controls/core/MControlWindowBridge.h"
#include "controls/core/MXmlLoader.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "graphics/MDrawerUsingStyle.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MInputEvent.h"
#include "graphics/base/MVirtualKeys.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/MWindowSystem.h"
#include "windowing/MWindows.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr uint8_t kValueTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre | MTextLayout::kCentre;
constexpr uint8_t kEmptyTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
constexpr uint32_t kShiftBit = 64;
// Modal values of the grouped window's buttons: 100 + the choice.
constexpr uint32_t kFirstChoiceResult = 100;

std::atomic<MValueMenuServices*> gMenuServices{nullptr};

// The lengths are compared first, so "Saw" does not match "Saw2", and two empty keys count as the
// same.
bool SameKey(const MString& a, const MString& b) noexcept {
  return a.GetLength() == b.GetLength() && MString::CompareRange(a, 0, b, 0, a.GetLength()) == 0;
}

bool IsLetter(char16_t c) noexcept { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

enum class KeyMove : uint8_t { ToMaximum, ToMinimum, StepDown, StepUp };

struct ValueKey {
  uint32_t key;
  KeyMove move;
};

constexpr ValueKey kValueKeys[] = {
    {kKeyEnd, KeyMove::ToMaximum}, {kKeyHome, KeyMove::ToMinimum}, {kKeyLeft, KeyMove::StepDown},
    {kKeyDown, KeyMove::StepDown}, {kKeyUp, KeyMove::StepUp},      {kKeyRight, KeyMove::StepUp},
};

const ValueKey* FindValueKey(uint32_t key) noexcept {
  for (const ValueKey& each : kValueKeys)
    if (each.key == key) return &each;
  return nullptr;
}

}  // namespace

// The acquire here pairs with the release in SetValueMenuServices: a thread that sees the pointer
// also sees the finished object behind it.
MValueMenuServices* GetValueMenuServices() noexcept { return gMenuServices.load(std::memory_order_acquire); }

void SetValueMenuServices(MValueMenuServices* services) noexcept {
  gMenuServices.store(services, std::memory_order_release);
}

// --- the menu's grouping -------------------------------------------------------------------

MString GetValueMenuGroupKey(const MString& text) {
  // "Delay 1/4" gives "Delay" and "Off" gives "Off". Text that starts with a digit or a sign, such
  // as "12 dB", gives an empty key, which the grouping treats as belonging to no group.
  if (text.GetLength() == 0 || !IsLetter(text[0])) return MString();
  const int32_t space = text.Find(u' ');
  return space > 0 ? text.Mid(0, space) : text;
}

bool UsesGroupedValueMenu(const std::vector<MString>& keys) {
  // Grouping needs at least 20 entries, whatever their keys are.
  if (keys.size() <= 19) return false;
  int32_t run = 0;
  for (size_t i = 1; i < keys.size(); ++i) {
    // The run counts repeats and not entries, so 4 means five equal keys in a row. An empty key
    // sets it back to 0.
    run = keys[i].GetLength() > 0 && SameKey(keys[i], keys[i - 1]) ? run + 1 : 0;
    if (run >= 4) return true;
  }
  return false;
}

// Gives the row number for each entry. Neighbours with the same key share a row, and single
// entries in succession are gathered in one: the keys A, B, C, D, D give 0, 1, 1, 2, 2.
std::vector<int32_t> GetValueMenuLayouts(const std::vector<MString>& keys) {
  std::vector<int32_t> layouts(keys.size(), 0);
  const size_t n = keys.size();
  int32_t current = 0, counter = 0;
  for (size_t i = 0; i < n; ++i) {
    if (i == 0) {
      counter = 1;
    } else if (keys[i].GetLength() > 0 && SameKey(keys[i], keys[i - 1])) {
      ++counter;
    } else if (counter >= 1) {
      // The row so far began the menu or held a group, so a different key starts a new one. The
      // counter goes to 0, and while it stays there further single entries join this row.
      ++current;
      counter = 0;
    } else if (i + 1 < n && SameKey(keys[i], keys[i + 1])) {
      // Two empty keys count as equal here.
      ++current;
    }
    layouts[i] = current;
  }
  return layouts;
}

// --- construction --------------------------------------------------------------------------

MControlValue::MControlValue(MControl* parent, const MString& id, MValue* value, bool ownsValue, MValue* secondValue,
                             bool ownsSecondValue)
    : MControlContent(parent, id), value_(value), secondValue_(secondValue) {
  valueFlags.ownsValue = ownsValue;
  valueFlags.ownsSecondValue = ownsSecondValue;
  if (value_) Refresh();
}

MControlValue::~MControlValue() {
  DeleteOwnedValues();
  if (ownsValueMenu) delete valueMenu_;
  valueMenu_ = nullptr;
}

// Deletes just what the flags mark as owned, but forgets both pointers in either case. With the
// flags cleared too, a second call does nothing, so LoadFromXML can use it before the destructor
// does.
void MControlValue::DeleteOwnedValues() noexcept {
  if (valueFlags.ownsValue) delete value_;
  if (valueFlags.ownsSecondValue) delete secondValue_;
  value_ = secondValue_ = nullptr;
  valueFlags.ownsValue = valueFlags.ownsSecondValue = false;
}

void MControlValue::LoadFromXML(MXMLItem& item) {
  MControlContent::LoadFromXML(item);
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    DeleteOwnedValues();
    // Owned before they exist, so a "maxvalue" without "type" cannot leak
    // the value made before it.
    valueFlags.ownsValue = valueFlags.ownsSecondValue = true;
    // GetSubItem takes no name and so relies on the HasSubItem call just before it; the two must
    // stay together.
    if (item.HasSubItem(MString("value"))) value_ = MXmlLoader::CreateValue(item.GetSubItem());
    if (item.HasSubItem(MString("maxvalue"))) secondValue_ = MXmlLoader::CreateValue(item.GetSubItem());
  }
  Refresh();
}

void MControlValue::UpdateStyle() {
  MControl::UpdateStyle();
  Refresh();
}

// --- the room the texts need -------------------------------------------------------------

namespace {
// Steps up to this count are each measured; more, or none, are sampled.
constexpr int32_t kMeasuredSteps = 256;
// Both ends are included, so this makes 65 samples, from 0/64 to 64/64.
constexpr int32_t kSampledPositions = 64;
}  // namespace

void MControlValue::SetValueTexts(std::vector<MString> texts) {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    valueTexts_ = std::move(texts);
    // The measured width belonged to the old texts; GetContentSize sets it again.
    valueTextWidth = 0;
  }
  Update();
}

std::vector<MString> MControlValue::GetValueTexts() {
  MSynchronizationGuard guard(Lock(), kShared);
  // Texts that were set explicitly win over sampling. With none set and no value, the empty list
  // goes back.
  if (!valueTexts_.empty() || value_ == nullptr) return valueTexts_;
  std::vector<MString> texts;
  const auto add = [&](const MContentRef& content) {
    if (!content.IsNull()) texts.push_back(content.GetData().GetText(content));
  };
  const int32_t steps = value_->GetStepCount();
  if (steps > 1 && steps <= kMeasuredSteps) {
    // Positions are spread over steps - 1 intervals: 5 steps give 0, 0.25, 0.5, 0.75 and 1. The
    // test for more than one step also keeps the divisor from being 0.
    for (int32_t i = 0; i < steps; ++i) add(value_->CreateContentAt(double(i) / double(steps - 1)));
  } else {
    for (int32_t i = 0; i <= kSampledPositions; ++i) add(value_->CreateContentAt(double(i) / kSampledPositions));
  }
  // The present text is added as well, because sampling can miss it.
  add(value_->CreateContent());
  return texts;
}

// Widens the base class's size to the longest text the value may show, so that the control need
// not grow while the value changes. The height stays as the base class gave it.
void MControlValue::GetContentSize(int32_t& width, int32_t& height) {
  MControlContent::GetContentSize(width, height);
  const std::vector<MString> texts = GetValueTexts();
  const MContentRef shown = GetContent();
  MScopedControlDrawer drawer(*this);
  if (drawer.GetDrawer() == nullptr || texts.empty()) return;
  int32_t widest = 0;
  for (const MString& text : texts) {
    MContentRef content =
        MContentRef::FromText(text, shown.IsNull() ? MValue::kContentTextFlags : shown.GetData().textFlags);
    // Measured in the font of the content on show, since another font would give other widths.
    if (!shown.IsNull()) content.GetWritableData().font = shown.GetData().font;
    int32_t w = 0, h = 0;
    content.GetData().ComputeSize(content, *drawer.GetDrawer(), w, h);
    widest = std::max(widest, w);
  }
  valueTextWidth = widest;
  width = std::max(width, widest);
}

// --- showing the value ---------------------------------------------------------------------

void MControlValue::Refresh() {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    MContentRef shown;
    if (value_ == nullptr) {
      shown = MContentRef::FromText(MString(), kEmptyTextFlags);
    } else if (secondValue_ == nullptr) {
      shown = value_->CreateContent();
    } else {
      // The pair is kept in order here: 0.8 and 0.3 become 0.3 and 0.8. A step or drag that takes
      // one end past the other therefore swaps the two values.
      const double lower = value_->GetNormalized(), upper = secondValue_->GetNormalized();
      if (upper < lower) {
        value_->SetNormalized(upper);
        secondValue_->SetNormalized(lower);
      }
      MString text = value_->GetText();
      text.Append(MString(" .. "));
      text.Append(secondValue_->GetText());
      shown = MContentRef::FromText(text, kValueTextFlags);
    }
    if (value_ != nullptr) shown.GetWritableData().textFlags = kValueTextFlags;
    // The content is built before this lock is taken, so readers of content_ wait just for the
    // assignment.
    MLockGuard lock(contentLock_);
    content_.Assign(shown);
  }
  Invalidate();
}

void MControlValue::DrawContent(MDrawer& drawer) {
  if (valueBarAlpha > 0) {
    double position = 0;
    MRect bar = clientRect;
    {
      MSynchronizationGuard guard(Lock(), kShared);
      // Just the reading needs the lock; the drawing works with the copy.
      if (value_) position = value_->GetNormalized();
    }
    // The client rectangle is inclusive: its width is right - left + 1, and
    // the bar covers the rounded share of it (none at 0, all of it at 1).
    const double width = double(bar.right - bar.left + 1) * std::clamp(position, 0.0, 1.0);
    const double whole = std::floor(width);
    // With 10 pixels and position 0.25 the share is 2.5, which rounds up to 3, and the bar runs
    // from left to left + 2. With 0 pixels the right edge would lie before the left one, so
    // nothing is filled.
    const int32_t pixels = int32_t(whole) + (width - whole >= 0.5 ? 1 : 0);
    bar.right = std::min(bar.right, bar.left + pixels - 1);
    if (pixels > 0) {
      MColor color = drawer.GetColor(MStdColor(1));
      // The style's alpha is scaled by valueBarAlpha: 255 with 128 gives (256 * 128) >> 8 = 128.
      color.alpha = uint8_t(((int32_t{color.alpha} + 1) * valueBarAlpha) >> 8);
      drawer.FillRectangle(bar, color, MColorOp::Alphablend);
    }
  }
  // The base class draws after the bar, so the text stays on top of it.
  MControlContent::DrawContent(drawer);
}

// --- state ---------------------------------------------------------------------------------

bool MControlValue::SaveState(MXMLItem& item) {
  bool saved = MControl::SaveState(item);
  MSynchronizationGuard guard(Lock(), kShared);
  if (value_) saved = value_->Save(item);
  // Save stands to the left of ||, so the second value is written even when the first has already
  // reported success. It goes into its own "MaxValue" element, apart from the first.
  if (secondValue_) saved = secondValue_->Save(*item.GetOrAddSubItem(MString("MaxValue"))) || saved;
  return saved;
}

void MControlValue::LoadState(MXMLItem& item) {
  MControl::LoadState(item);
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    if (value_) value_->Load(item);
    // Reads from the same element that SaveState writes; if it does not exist, an empty one is
    // added and loaded from.
    if (secondValue_) secondValue_->Load(*item.GetOrAddSubItem(MString("MaxValue")));
  }
  Refresh();
  // Fired after the guard's block has ended and the text has been rebuilt, so a handler finds the
  // loaded state.
  firstCallback.Fire(MOnNotifyParams{nullptr, this});
}

// --- value operations ----------------------------------------------------------------------

bool MControlValue::StepValue(int32_t steps, bool second) {
  bool changed = false;
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    MValue* target = second ? secondValue_ : value_;
    if (value_ == nullptr || target == nullptr || steps == 0) return false;
    // Taken before the step because NoteChange needs the position left as well as the one reached.
    // The changed range follows the first value, so a step of the second is not recorded.
    const double before = value_->GetNormalized();
    changed = target->Step(steps);
    if (changed && !second) NoteChange(before);
    // Refresh takes the same lock again, so the lock must let its holder enter twice.
    if (changed) Refresh();
  }
  // Sent after the guard's block, so that this method no longer holds the lock when the notice
  // goes out.
  if (changed) PostNotify();
  return changed;
}

bool MControlValue::ResetToDefault() {
  bool changed = false;
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    if (value_ == nullptr) return false;
    const double before = value_->GetNormalized();
    changed = value_->SetDefault();
    if (changed) NoteChange(before);
    // The call stands before any look at `changed`, so the second value is reset whether or not
    // the first one moved.
    if (secondValue_ && secondValue_->SetDefault()) changed = true;
    if (changed) Refresh();
  }
  if (changed) PostNotify();
  return changed;
}

bool MControlValue::SetNormalizedValue(double position, bool second) {
  // NaN (a style's division by an empty track) goes to 0 with the negatives.
  if (!(position >= 0.0)) position = 0.0;
  if (position > 1.0) position = 1.0;
  bool changed = false;
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    MValue* target = second ? secondValue_ : value_;
    if (value_ == nullptr || target == nullptr) return false;
    const double before = value_->GetNormalized();
    changed = target->SetNormalized(position);
    if (changed && !second) NoteChange(before);
    if (changed) Refresh();
  }
  if (changed) PostNotify();
  return changed;
}

bool MControlValue::HasValueMenu() {
  MSynchronizationGuard guard(Lock(), kShared);
  // The same conditions as in ShowValueMenu, except for menuEnabled, which is not looked at here.
  return value_ != nullptr && secondValue_ == nullptr && value_->GetStepCount() >= 1;
}

// Works in three stages: test the text under the lock, report a refusal without it, then take it
// again to set the value.
void MControlValue::ApplyEnteredText(MValue* target, const MString& text) {
  MString refusal;
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    if (target == nullptr) return;
    // A value of names reads no other text: the user hears why nothing
    // changed, and the value stays.
    if (!target->TakesText(text)) {
      MString names;
      // The names are joined with commas for the message, so for On and Off the user reads "Type
      // one of: On, Off."
      for (const MString& name : target->GetNames()) {
        if (!names.IsEmpty()) names.Append(", ");
        names.Append(name);
      }
      refusal = MStringFormatter::Create(TranslateText(MString("Unknown name \"{0}\". Type one of: {1}.")))
                    .AddArgument(text)
                    .AddArgument(names)
                    .GetResult();
    }
  }
  // The dialog waits for the user, so it opens after the guard is gone; otherwise other threads
  // would be kept from the value meanwhile.
  if (!refusal.IsEmpty()) {
    if (MControlDialogs* dialogs = GetControlDialogs()) dialogs->ShowError(this, MString(), refusal);
    return;
  }
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    if (target == nullptr) return;
    const double before = value_ != nullptr ? value_->GetNormalized() : 0.0;
    target->SetText(text);
    if (target == value_) NoteChange(before);
    Refresh();
  }
  PostNotify();
}

void MControlValue::OnValueTextEntered(MOnStringParams& params) { ApplyEnteredText(value_, params.text); }

void MControlValue::OnMaxValueTextEntered(MOnStringParams& params) { ApplyEnteredText(secondValue_, params.text); }

// The index is the step number that ShowPlainMenu gives the entry; a negative one counts as no
// choice.
void MControlValue::OnValueMenuChosen(int32_t index) {
  if (index < 0) return;
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    // A menu outliving a change of the value may offer a step it no longer
    // has; an enumeration would store it unchecked.
    if (value_ == nullptr || index >= value_->GetStepCount()) return;
    const double before = value_->GetNormalized();
    value_->SetStep(index);
    NoteChange(before);
  }
  PostNotify();
  Update();
}

void MControlValue::NoteChange(double before) noexcept {
  const double after = value_->GetNormalized();
  if (!changedRange_.any) {
    changedRange_.any = true;
    changedRange_.low = changedRange_.high = before;
  }
  changedRange_.low = std::min({changedRange_.low, before, after});
  changedRange_.high = std::max({changedRange_.high, before, after});
}

bool MControlValue::TakeChangedRange(double& low, double& high) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (!changedRange_.any) return false;
  low = changedRange_.low;
  high = changedRange_.high;
  // Taking the range also empties it, so the next change starts a new one. When there is none, low
  // and high are left as they were.
  changedRange_.any = false;
  return true;
}

// --- the value-choice menu -----------------------------------------------------------------

void MControlValue::ShowValueMenu() {
  std::vector<MContentRef> contents;
  std::vector<MString> keys;
  {
    MSynchronizationGuard guard(Lock(), kShared);
    if (!valueFlags.menuEnabled || value_ == nullptr || secondValue_ != nullptr) return;
    const int32_t n = value_->GetStepCount();
    if (n < 1) return;
    contents.reserve(size_t(n));
    keys.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
      // Contents and keys are filled side by side, so the position in both lists is the step
      // number that a choice hands back. A step without content gets an empty key.
      contents.push_back(value_->CreateStepContent(i));
      keys.push_back(GetValueMenuGroupKey(
          contents.back().IsNull() ? MString() : contents.back().GetData().GetText(contents.back())));
    }
  }
  // The lists are copies made under the lock, which has been released by now, so an open menu does
  // not block the value.
  if (UsesGroupedValueMenu(keys))
    ShowGroupedMenu(contents, keys);
  else
    ShowPlainMenu(contents);
}

void MControlValue::ShowGroupedMenu(const std::vector<MContentRef>& contents, const std::vector<MString>& keys) {
  MValueMenuServices* services = GetValueMenuServices();
  if (services == nullptr) return;
  MString id = GetID();
  id.Append(MString("Menu"));
  MControl* window = services->CreateWindowMenu(id);
  if (window == nullptr) return;
  const std::vector<int32_t> layoutOf = GetValueMenuLayouts(keys);
  MLayoutLeft* layout = nullptr;
  // Differs from the first row number, 0, so the first entry creates a layout.
  int32_t current = -1;
  for (size_t i = 0; i < contents.size(); ++i) {
    if (layoutOf[i] != current) {
      layout = new MLayoutLeft(window);
      current = layoutOf[i];
    }
    auto* button = new MButton(window, MString::FromInteger(int64_t(i)), contents[i]);
    // The modal result carries the choice: step 3 gives 103. The offset keeps choices apart from
    // results below 100, with which the window may close for other reasons.
    button->modalValue = MModalValue(int32_t(kFirstChoiceResult + i));
    layout->AppendControl(*button);
  }
  // The size is settled first, because fitting the window into the work area depends on it.
  window->DetectMinimalSize();
  MControlBase::Point screen;
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->GetCursorScreenPos(screen);
  services->MovePopupInsideWorkArea(*window, screen);
  const uint32_t result = window->ShowModal(this);
  // The lower bound is tested first: the numbers are unsigned, and a result below 100 would wrap
  // round to a huge index.
  if (result >= kFirstChoiceResult && result - kFirstChoiceResult < contents.size()) {
    {
      MSynchronizationGuard guard(Lock(), kExclusive);
      // Tested again because the lock was free while the window was open.
      if (value_) {
        const double before = value_->GetNormalized();
        value_->SetStep(int32_t(result - kFirstChoiceResult));
        NoteChange(before);
      }
    }
    PostNotify();
    Update();
  }
  delete window;
}

void MControlValue::ShowPlainMenu(const std::vector<MContentRef>& contents) {
  MValueMenuServices* services = GetValueMenuServices();
  if (services == nullptr) return;
  MControl* menu = services->CreateMenu();
  if (menu == nullptr) return;
  // This menu is modeless and outlives the call, so it cannot be deleted at the end as the grouped
  // window is. The last one is kept until the next is shown or the control is destroyed.
  if (ownsValueMenu) delete valueMenu_;
  valueMenu_ = menu;
  ownsValueMenu = true;
  for (size_t i = 0; i < contents.size(); ++i) services->AppendMenuItem(*menu, contents[i], int32_t(i));
  // Entries and connection come before the showing, so that the first click already has a
  // receiver.
  services->ConnectChoice(*menu, *this);
  menu->ShowModeless(this);
}

// --- the text entry ------------------------------------------------------------------------

void MControlValue::AskNewValue(bool maximum) {
  MString text;
  const MCharFilter::Interface* filter = nullptr;
  {
    MSynchronizationGuard guard(Lock(), kShared);
    MValue* target = maximum ? secondValue_ : value_;
    if (target == nullptr) return;
    text = target->GetText();
    filter = &target->GetCharFilter();
  }
  MControlDialogs* dialogs = GetControlDialogs();
  // The entry is modal: a request while it is open would stack a second one.
  if (dialogs == nullptr || entryOpen_) return;
  const MString prompt = TranslateText(MString(maximum ? "Enter new maximum value" : "Enter new value"));
  MWindows* context = MWindows::GetInstance();
  const int32_t savedCursor = context ? context->GetForcedCursor() : -1;
  // A forced cursor would also show over the dialog, so it is lifted for that time and put back
  // afterwards, before the test for a cancelled entry.
  RestoreCursorOverride(-1);
  entryOpen_ = true;
  const bool entered = dialogs->EnterText(this, MString(), prompt, text);
  entryOpen_ = false;
  RestoreCursorOverride(savedCursor);
  if (!entered) return;
  MString accepted;
  for (int32_t i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    // Characters the value does not accept are dropped without a message: if just digits and the
    // point pass, "1a2.5" becomes "12.5".
    if (filter->Accepts(c)) accepted.Append(&c, 1);
  }
  MOnStringParams params{nullptr, this, accepted};
  if (maximum)
    OnMaxValueTextEntered(params);
  else
    OnValueTextEntered(params);
}

// --- dragging -------------------------------------------------------------------------------

void MControlValue::BeginDrag(const MInputEvent& event) {
  valueFlags.dragging = true;
  grabPoint = ToLocal(event);
}

void MControlValue::DragStep(const MInputEvent& event, int32_t factor, bool second) {
  const Point at = ToLocal(event);
  // Upwards is positive, since y grows downwards: from 50 to 47 with factor 2 makes 6 steps. A
  // purely sideways move gives 0, which StepValue turns down.
  StepValue(factor * (grabPoint.y - at.y), second);
  // An event at the grab point, such as one caused by putting the pointer back, ends here and does
  // not move the pointer again.
  if (at.x == grabPoint.x && at.y == grabPoint.y) return;
  // Tablet mode (or a window system that cannot warp) refuses: the drag
  // goes on from where the pointer is.
  if (!SetCursorPosition(grabPoint)) grabPoint = at;
}

// One savedPosition serves both values, so it must have been stored from the value that `second`
// picks. The notice goes out even if the position is the same as before.
void MControlValue::RestoreSavedPosition(bool second) {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    MValue* target = second ? secondValue_ : value_;
    if (value_ == nullptr || target == nullptr) return;
    const double before = value_->GetNormalized();
    target->SetNormalized(savedPosition);
    if (!second) NoteChange(before);
    Refresh();
  }
  PostNotify();
}

bool MControlValue::HandleValueKey(const MInputEvent& event, const KeyRules& rules, bool second) {
  const bool restoring = event.key == kKeyBackspace || event.key == kKeyEscape;
  if (event.type == kInputKeyUp) {
    // Release of a restoring key is claimed just during a drag that allows restoring; for the
    // other keys the table decides.
    if (restoring) return rules.restoreDuringDrag && valueFlags.dragging;
    return FindValueKey(event.key) != nullptr;
  }
  if (event.type != kInputKeyDown) return false;
  if (restoring) {
    // Two separate permissions: during a drag, or while tracking or a menu is active. Without
    // either the key is left for others, so Escape can still close a window.
    if (!(rules.restoreDuringDrag && valueFlags.dragging) && !(rules.restoreWhileTracking && valueFlags.trackingOrMenu))
      return false;
    RestoreSavedPosition(second);
    return true;
  }
  const ValueKey* found = FindValueKey(event.key);
  if (found == nullptr) return false;
  switch (found->move) {
    case KeyMove::ToMaximum:
      SetNormalizedValue(1.0, second);
      break;
    case KeyMove::ToMinimum:
      SetNormalizedValue(0.0, second);
      break;
    case KeyMove::StepDown:
      StepValue(-1, second);
      break;
    case KeyMove::StepUp:
      StepValue(1, second);
      break;
  }
  // The key counts as used even when the value is already at its end and did not move, so it is
  // not passed on.
  return true;
}

double MControlValue::GetPositionOf(bool second) {
  MSynchronizationGuard guard(Lock(), kShared);
  MValue* target = second ? secondValue_ : value_;
  // A missing value reads as 0.0, the same as one at its minimum.
  return target ? target->GetNormalized() : 0.0;
}

void MControlValue::SetHelpEntries(MXMLItem& item, const char* name, const char* description,
                                   const std::vector<const char*>& lines) {
  // The general entries are collected first, so those for this kind of control come after them.
  MControl::CollectHelpItems(item);
  AddKindHelp(item, name, description, lines);
}

bool MControlValue::IsShiftHeld() {
  MWindowSystem* system = control_window::GetWindowSystem();
  if (system == nullptr) return false;
  uint8_t state = 0;
  return (system->GetModifierState(state) & kShiftBit) != 0;
}
