/*
 * Builds a window of key buttons and turns each click into input events for an edit. The
 * constructor picks the sections from the filter's class bits and fills them through AddKeyRow,
 * attaching to each key button the character or key code it stands for. A click lands in OnCharKey
 * or OnSpecialKey, which reads that value back from the clicked button and hands finished events
 * to Send. The caps members, linked to the check boxes, are shared state that OnCharKey consults
 * at every click. PlaceOver and AutoCapital are plain calculations that touch no member.
 */
#include "controls/edit/MKeyboardControl.h"

#include "controls/buttons/MButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/content/MPanel.h"
#include "controls/core/MControlWindowBridge.h"
#include "controls/edit/MEdit.h"
#include "foundation/MException.h"
#include "foundation/threads/MERWLock.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MVirtualKeys.h"
#include "streams/module/MModule.h"
#include "streams/module/MModuleInstance.h"
#include "windowing/MWindowSystem.h"
#include "windowing/MWindows.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutOccupyBorder.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kCtrl = 16;

// Changes ASCII capitals only: 'A' (65) becomes 'a' (97), while digits, signs and the space pass
// through, so OnCharKey can apply it to whatever key was clicked.
char16_t ToSmall(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool IsLetterOrDigit(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

}  // namespace

namespace {

constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
constexpr uint32_t kShapeColor = 1;
constexpr uint32_t kIconLeftOfText = 1;

// A panel without background that holds a section or a row.
MContainer* NewContainer(MControl& parent, const char* id, int32_t ratioX) {
  auto* container = new MContainer(&parent, MString::CreateCopy(id));
  container->flags.tabstop = false;
  container->layoutRatio.x = ratioX;
  return container;
}

MSpacer* NewSpacer(MControl& parent) {
  auto* spacer = new MSpacer(&parent, MString("spacer"), {8, 8});
  spacer->layoutRatio = {0, 0};
  return spacer;
}

}  // namespace

MKeyboardControl::MKeyboardControl(MControl* parent, const MString& id, const MCharFilter::Interface* filter,
                                   bool multiLine)
    : MControl(parent, id) {
  {
    MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
    controlType = MControlType::Empty;
    Invalidate();
  }
  topLayout = new MLayoutTop(this);
  bottomLayout = new MLayoutBottom(this);
  // The sections side by side, each a column of its rows of keys.
  auto* sections = new MLayoutHorizontal(this);
  // Both masks are filled before the special keys take their addresses further down. The key faces
  // refer to these members, so the masks have to stay where they are while the buttons exist.
  LoadIcon(enterIcon, "KeyboardEnter");
  LoadIcon(backspaceIcon, "KeyboardBackspace");
  capsGroup = new MCheckBoxGroup;
  // The bits choose the sections. 23 is 1 + 2 + 4 + 16, which passes every test below, so without
  // a filter all sections appear. A filter answering just 2 gives the numbers and the special
  // keys: 2 & 9 is 0, and 2 & 22 is 2, not 22.
  const uint8_t mask = filter ? filter->GetClasses() : 23;

  const auto column = [](MControl& section) { return new MLayoutVertical(&section); };
  if ((mask & (1 | 8)) != 0) {
    MContainer* caps = NewContainer(*this, "SpecKeys1", 0);
    MLayoutVertical* rows = column(*caps);
    rows->AppendControl(*NewContainer(*caps, "Filler", 0));
    struct Mode {
      const char* id;
      const char* text;
      uint8_t* state;
    };
    // Each box is linked to the address of a member, so OnCharKey sees a change of mode without
    // any handler here.
    for (const Mode& mode : {Mode{"AutoCapsLock", " Auto Caps ", &autoCaps}, Mode{"CapsLock", " Caps Lock ", &capsLock},
                             Mode{"NoCapsLock", " Disabled ", &noCaps}}) {
      auto* box = new MCheckBox(caps, MString(mode.id), MContentRef::FromLiteral(mode.text, kTextFlags),
                                MValueLink<uint8_t>(mode.state));
      box->flags.tabstop = false;
      capsGroup->Add(box);
      rows->AppendControl(*box);
    }
    sections->AppendControl(*caps);

    MContainer* letters = NewContainer(*this, "Letters", 10);
    column(*letters);
    // Row strings are in capitals because the attached character is the capital form; OnCharKey
    // makes it small when needed. The growing indents stagger the rows.
    AddKeyRow(*letters, "QWERTYUIOP", filter, 0, 0);
    AddKeyRow(*letters, "ASDFGHJKL", filter, 10, 10);
    AddKeyRow(*letters, "ZXCVBNM", filter, 20, 30);
    MContainer* spaceRow = NewContainer(*letters, "SpacebarContainer", 100);
    new MLayoutOccupyBorder(spaceRow, 30, 0, 40, 0);
    auto* space = new MButton(spaceRow, MString("Spacebar"), MContentRef::FromText(MString(), kTextFlags),
                              MButton::Handler::Make(this, &MKeyboardControl::OnCharKey));
    space->flags.tabstop = false;
    // The space travels the same way as a letter key, through OnCharKey, and the case rules leave
    // it unchanged.
    space->attachedData.Set(0, MTaggedValue::FromValue(u' '));
    spaceRow->SetClientControl(space);
    MLayout::LayoutAt(*letters, letters->layouts.GetCount() - 1)->AppendControl(*spaceRow);
    sections->AppendControl(*letters);
    sections->AppendControl(*NewSpacer(*this));
  }
  if ((mask & 2) != 0) {
    MContainer* numbers = NewContainer(*this, "Numbers", 3);
    column(*numbers);
    for (const char* row : {"789", "456", "123", ".0-"}) AddKeyRow(*numbers, row, filter, 0, 0);
    // With no letters beside them the numbers get a minimal width of their own.
    if ((mask & (1 | 8)) == 0) numbers->minimalClientSize.x = 150;
    sections->AppendControl(*numbers);
  }
  sections->AppendControl(*NewSpacer(*this));

  MContainer* special = NewContainer(*this, "SpecKeys2", 0);
  MLayoutVertical* keys = column(*special);
  struct Special {
    const char* id;
    const char* text;
    uint32_t key;
    MAlphaMask* icon;
  };
  for (const Special& k : {Special{"BackSpace", "Backspace", kKeyBackspace, &backspaceIcon},
                           Special{"Delete", "Delete", kKeyDelete, nullptr}, Special{"Tab", "Tab", 9, nullptr},
                           Special{"Enter", "Enter", kKeyEnter, &enterIcon}}) {
    // Tab and Enter are left out for a single-line edit; Backspace and Delete remain in both
    // cases.
    if (!multiLine && (k.key == 9 || k.key == kKeyEnter)) continue;
    const MContentRef face =
        k.icon ? MContentRef::FromTextAndBitmapObject(MString(k.text), k.icon, kShapeColor, kIconLeftOfText)
               : MContentRef::FromText(MString(k.text), kTextFlags);
    auto* button =
        new MButton(special, MString(k.id), face, MButton::Handler::Make(this, &MKeyboardControl::OnSpecialKey));
    button->flags.tabstop = false;
    button->attachedData.Set(0, MTaggedValue::FromValue(k.key));
    keys->AppendControl(*button);
  }
  sections->AppendControl(*special);

  // All three bits 2, 4 and 16 must be set; one or two of them are not enough.
  if ((mask & 22) == 22) {
    sections->AppendControl(*NewSpacer(*this));
    MContainer* characters = NewContainer(*this, "SpecChar", 0);
    column(*characters);
    for (const char* row : {"+-/*=", ".,!?:", "`@#$%", "<>()~"}) AddKeyRow(*characters, row, filter, 0, 0);
    sections->AppendControl(*characters);
  }
}

// The group is created without a parent, so it is deleted here, before the base class destructor
// runs.
MKeyboardControl::~MKeyboardControl() { delete capsGroup; }

void MKeyboardControl::DrawContent(MDrawer&) {}

void MKeyboardControl::AddKeyRow(MControl& section, const char* row, const MCharFilter::Interface* filter,
                                 int32_t leftIndent, int32_t rightIndent) {
  MContainer* line = NewContainer(section, row, 100);
  // The row joins the section's newest layout, so the section needs its column, as its last
  // layout, before the first call.
  MLayout::LayoutAt(section, section.layouts.GetCount() - 1)->AppendControl(*line);
  new MLayoutOccupyBorder(line, leftIndent, 0, rightIndent, 0);
  auto* keys = new MLayoutHorizontal(line);
  for (const char* p = row; *p; ++p) {
    // Going through signed char gives the same result whether plain char is signed or not; for
    // ASCII such as 'Q' the value stays 81.
    const char16_t c = char16_t(int16_t(static_cast<signed char>(*p)));
    auto* key = new MButton(line, MString(c), MContentRef::FromText(MString(c), kTextFlags),
                            MButton::Handler::Make(this, &MKeyboardControl::OnCharKey));
    key->flags.tabstop = false;
    {
      MSynchronizationGuard guard(Lock(), MERWLock::kExclusive);
      key->font = MStdFont::Large1;
      key->Invalidate();
    }
    key->attachedData.Set(0, MTaggedValue::FromValue(c));
    keys->AppendControl(*key);
    if (filter && !filter->Accepts(c)) key->SetEnabled(false);
  }
}

// The running window context's module is preferred, then the module instance. Success returns
// early; having no module and catching an exception both end at the empty mask.
void MKeyboardControl::LoadIcon(MAlphaMask& mask, const char* resourceId) {
  MModule* module = nullptr;
  if (MWindows* context = MWindows::GetInstance()) module = context->GetModule();
  if (!module) module = GetModuleInstance();
  try {
    if (module) {
      mask.Load(module->GetResources().FindResource(MString(resourceId))->OpenForReading());
      return;
    }
  } catch (const MException&) {
    // A half-read mask is not shown: it goes empty like a missing one.
  }
  mask.Create(0, 0);
}

MRect MKeyboardControl::PlaceOver(const MRect& edit, Point size, const MRect& work) {
  const int32_t editWidth = edit.right - edit.left + 1;
  // Horizontal centring: an edit from 100 to 299 is 200 wide, so a keyboard 400 wide starts at 100
  // + 100 - 200 = 0. Vertically it starts level with the edit's top.
  int32_t left = edit.left + (editWidth / 2 - size.x / 2), top = edit.top;
  const auto keepInside = [](int32_t& start, int32_t length, int32_t low, int32_t high) {
    // Bounds are inclusive. Start 900, length 300 and high 1079 would end at 1199, so start moves
    // back by 120 to 780. The low bound is applied last, so a keyboard larger than the work area
    // keeps its left or top edge inside and runs over at the other end.
    if (start + length - 1 > high) start -= start + length - 1 - high;
    if (start < low) start = low;
  };
  keepInside(left, size.x, work.left, work.right);
  keepInside(top, size.y, work.top, work.bottom);
  return {left, top, left + size.x - 1, top + size.y - 1};
}

// Walks back from `end` to the first character that decides, skipping spaces, commas and the like.
// With "ok. " the full stop is met first and the capital stays; with "ok " the 'k' makes it small.
// An `end` of 0 skips the loop and gives a capital. `end` must not exceed the text's length, which
// OnCharKey ensures.
char16_t MKeyboardControl::AutoCapital(char16_t upper, const MString& before, int32_t end) {
  for (int32_t i = end - 1; i >= 0; --i) {
    const char16_t c = before.GetChar(i);
    if (IsLetterOrDigit(c)) return ToSmall(upper);
    if (c == u'.' || c == u'!' || c == u'?') return upper;
  }
  return upper;
}

void MKeyboardControl::Send(MInputEvent& event) {
  Point at;
  GetCursorPosition(at);
  event.x = at.x;
  event.y = at.y;
  uint8_t state = 0;
  if (MWindowSystem* system = control_window::GetWindowSystem()) system->GetModifierState(state);
  // The held modifiers are added rather than assigned, so the Ctrl that OnSpecialKey sets for Tab
  // survives.
  event.modifiers |= state;
  if (firstTarget) firstTarget->HandleEvent(event);
  if (edit) edit->HandleEvent(event);
}

void MKeyboardControl::OnCharKey(MOnClickParams& params) {
  if (params.source == nullptr) return;
  MTaggedValue* data = params.source->attachedData.Get(0);
  if (data == nullptr) return;
  char16_t c = char16_t(data->GetValue());
  // Automatic capitals outrank caps lock, but need an edit to look at; without one the caps lock
  // branch decides. The shared lock ends with this block, so it is not held here while Send
  // delivers the event.
  if (autoCaps && edit) {
    // Looks back from the character before the caret, or before the
    // selection's first character.
    MSynchronizationGuard guard(edit->GetWindowLock(), kShared);
    int32_t end = edit->caret;
    if (edit->HasSelection()) {
      int32_t first = 0, last = 0;
      edit->GetSelection(first, last);
      end = first;
    }
    c = AutoCapital(c, edit->text, std::min(end, edit->text.GetLength()));
  } else if (!capsLock) {
    c = ToSmall(c);
  }
  MInputEvent event;
  event.type = kInputCharacter;
  event.character = c;
  Send(event);
}

void MKeyboardControl::OnSpecialKey(MOnClickParams& params) {
  if (params.source == nullptr) return;
  MTaggedValue* data = params.source->attachedData.Get(0);
  if (data == nullptr) return;
  const uint32_t key = uint32_t(data->GetValue());
  MInputEvent down;
  down.type = kInputKeyDown;
  down.key = key;
  if (key == kKeyTab) down.modifiers = kCtrl;
  // Copied before `down` is sent, so the cursor position and modifiers that Send writes into
  // `down` do not carry over; Send fills `up` afresh.
  MInputEvent up = down;
  up.type = kInputKeyUp;
  Send(down);
  Send(up);
}
