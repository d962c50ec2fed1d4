/*
 * Runs a state byte of 0 to 2 that is reached through a link, so each write lands either in the
 * box itself or in a variable of the program. Mouse and Enter go through Toggle, which picks the
 * next state and hands it to SetValue; that applies the link, repaints and enforces the group
 * rule. Construction, LoadState and group building write the byte directly and bypass that path.
 * The window lock is taken again by nested calls, so it has to be re-enterable by the thread
 * holding it.
 */
#include "controls/buttons/MCheckBox.h"

#include "controls/buttons/MButton.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MStyle.h"
#include "graphics/base/MVirtualKeys.h"
#include "richtext/MSTML.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>

// Single line, centred vertically.
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;

int64_t ToNumber(const MString& text) { return MString::ToInteger(text, 10); }

// The style never has a fourth state image to show.
uint8_t ClampState(int64_t state) { return uint8_t(std::clamp<int64_t>(state, 0, 2)); }

}  // namespace

MCheckBox::MCheckBox(MControl* parent, const MString& id, const MContentRef& content, const MValueLink<uint8_t>& link)
    : MControlContent(parent, id, content) {
  // Linking comes first so that the clamp works on the variable finally in use: an outside byte of
  // 7 is itself rewritten to 2, and 2 becomes the default state.
  AssignValueLink(stateLink, link);
  *stateLink.target = ClampState(*stateLink.target);
  defaultState = *stateLink.target;
  Update();
  controlType = MControlType::CheckBox;
  flags.hoverLook = true;
  layoutRatio.y = 0;
  ResetSizeFromStyle();
  minimalSize = {0, 0};
}

MCheckBox::~MCheckBox() = default;

void MCheckBox::LoadFromXML(MXMLItem& item) {
  MControlContent::LoadFromXML(item);
  // GetAttribute takes no name and reads the attribute the preceding HasAttribute found, so each
  // pair must stay together.
  if (item.HasAttribute(MString("threestate"))) {
    threeState = ToNumber(item.GetAttribute()) != 0;
    Update();
  }
  if (item.HasAttribute(MString("default"))) defaultState = ClampState(ToNumber(item.GetAttribute()) & 0xFF);
  if (item.HasAttribute(MString("check")))
    SetValue(MValueLink<uint8_t>::Holding(ClampState(ToNumber(item.GetAttribute()))));
}

void MCheckBox::GetContentSize(int32_t& width, int32_t& height) {
  MControlContent::GetContentSize(width, height);
  if (MStyle* style = GetStyle()) width += style->GetMetric(MStdMetric::CheckBoxIconSize);
}

// Shifts both rectangles by the same metric that GetContentSize adds to the width; the two must
// agree or the content no longer fits beside the symbol.
void MCheckBox::AdjustContentSize(MRect& inner, MRect& client) {
  MStyle* style = GetStyle();
  const int32_t symbol = style ? style->GetMetric(MStdMetric::CheckBoxIconSize) : 0;
  inner.left += symbol;
  client.left += symbol;
}

bool MCheckBox::HandleEvent(const MInputEvent& event) {
  switch (event.type) {
    case kInputLeftDown: {
      MSynchronizationGuard guard(Lock(), kExclusive);
      // A press that misses the box changes nothing but still counts as handled.
      if (HitTest(event.x, event.y)) Toggle(event.x, event.y);
      return true;
    }
    case kInputKeyDown:
      if (event.key != kKeyEnter) break;
      Toggle(event.x, event.y);
      return true;
    case kInputKeyUp:
      // The release is consumed because the press already toggled the box.
      if (event.key != kKeyEnter) break;
      return true;
    default:
      break;
  }
  return MControl::HandleEvent(event);
}

MStdCursor MCheckBox::GetCursor(int32_t, int32_t, MCursor*&) { return MStdCursor::Link; }

bool MCheckBox::SaveState(MXMLItem& item) {
  MSynchronizationGuard guard(Lock(), kShared);
  MControl::SaveState(item);
  item.SetIntAttribute(MString("check"), *stateLink.target);
  return true;
}

void MCheckBox::LoadState(MXMLItem& item) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MControl::LoadState(item);
  // Without a saved value the default state takes the same route through text, parsing and
  // clamping.
  const MString text = item.GetAttributeOrDefault(MString("check"), MString::FromInteger(defaultState));
  *stateLink.target = ClampState(ToNumber(text));
  stateLink.hasValue = true;
}

// An assignment that changes neither the variable nor its value returns early, leaving the group
// and its current member untouched.
void MCheckBox::SetValue(const MValueLink<uint8_t>& link) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (!AssignValueLink(stateLink, link)) return;
  Invalidate();
  if (group == nullptr) return;
  // The loop includes this box and forces it to 1 whatever was assigned. Toggling the box that is
  // on writes 0 first and gets 1 back here, so a click cannot empty the group. Linked variables of
  // the other members are cleared too.
  for (MCheckBox* member : group->members) {
    const uint8_t wanted = member == this ? 1 : 0;
    if (*member->stateLink.target == wanted) continue;
    *member->stateLink.target = wanted;
    member->stateLink.hasValue = true;
    member->Invalidate();
  }
  group->current = this;
}

void MCheckBox::Toggle(int32_t, int32_t) {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    const uint8_t state = *stateLink.target;
    // Three states run 0, 1, 2, 0; with two, 0 gives 1, while 1 and 2 both give 0.
    const uint8_t next = threeState ? uint8_t((state + 1) % 3) : uint8_t(state == 0 ? 1 : 0);
    SetValue(MValueLink<uint8_t>::Holding(next));
  }
  // Sent after this method's own guard has ended, and also when the group rule restored the old
  // state.
  PostNotify();
}

uint8_t MCheckBox::GetState() {
  MSynchronizationGuard guard(Lock(), kShared);
  return *stateLink.target;
}

MBitmap* MCheckBox::GetStateImage(uint8_t state, uint8_t& alpha) {
  MSynchronizationGuard guard(Lock(), kShared);
  // Leaves alpha unwritten for a state above 2, so callers must test the image before using it.
  if (state > 2) return nullptr;
  alpha = stateAlphas[state];
  return stateImages[state];
}

// --- with a description ---------------------------------------------------------------------

MCheckBoxWithInfo::MCheckBoxWithInfo(MControl* parent, const MString& id, const MString& caption,
                                     const MString& description, const MValueLink<uint8_t>& link)
    : MCheckBox(parent, id, MContentRef::FromText(MString(), kTextFlags), link) {
  // The base class was built with an empty text; the rich-text face replaces it here.
  auto* document = new MSTML;
  document->SetText(
      MStringFormatter::Create(MString("<b>{0}</b><p>{1}")).AddArgument(caption).AddArgument(description).GetResult());
  MContentRef face;
  face.GetWritableData().SetSTMLObject(document);
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    // The content lock is taken inside the window lock; keep that order wherever both are needed.
    MLockGuard lock(contentLock_);
    content_ = face;
    AdjustContent(&content_);
  }
  Invalidate();
}

// --- groups ---------------------------------------------------------------------------------

void MCheckBoxGroup::Add(MCheckBox* box) {
  // Writes the byte directly instead of calling SetValue, which would lock and repaint. Adding
  // boxes with states 0, 2, 1 makes the second current, still grayed, and sets the third to 0.
  members.Add(box);
  box->group = this;
  if (current != nullptr) {
    *box->stateLink.target = 0;
    box->stateLink.hasValue = true;
  } else if (*box->stateLink.target != 0) {
    current = box;
  }
}

namespace {

const char* const kMCheckBoxStateNames[] = {
    "off",
    "on",
    "grayed",
};

constexpr MEnumTable kMCheckBoxStateTable = {
    .names = kMCheckBoxStateNames, .nameCount = 3, .count = 3, .emptyValue = 0, .missValue = 0, .missError = nullptr};

uint32_t gMCheckBoxStateStorage[2 * 3];
// Constant initialization makes the object ready before dynamic initializers run.
constinit MEnumNameHash gMCheckBoxStateNames(kMCheckBoxStateTable, gMCheckBoxStateStorage);

}  // namespace

const MEnumNameHash& MEnumDeclaration<MCheckBoxState>::Names() noexcept { return gMCheckBoxStateNames; }
