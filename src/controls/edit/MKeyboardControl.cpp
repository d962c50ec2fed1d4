#include "controls/edit/MKeyboardControl.h"

#include "controls/core/MControlWindowBridge.h"
#include "controls/edit/MEdit.h"
#include "foundation/threads/MERWLock.h"
#include "windowing/MWindowSystem.h"

#include <algorithm>

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kKeyTab = 9;
constexpr uint32_t kCtrl = 16;

char16_t ToSmall(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool IsLetterOrDigit(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

}  // namespace

MKeyboardControl::MKeyboardControl(MControl* parent, const MString& id) : MControl(parent, id) {}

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
  event.modifiers |= state;
  if (firstTarget) firstTarget->HandleEvent(event);
  if (edit) edit->HandleEvent(event);
}

void MKeyboardControl::OnCharKey(MOnClickParams& params) {
  if (params.source == nullptr) return;
  MTaggedValue* data = params.source->attachedData.Get(0);
  if (data == nullptr) return;
  char16_t c = char16_t(data->GetValue());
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
  MInputEvent up = down;
  up.type = kInputKeyUp;
  Send(down);
  Send(up);
}
