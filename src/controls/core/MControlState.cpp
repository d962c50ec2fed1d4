// The saved state of controls and windows (collapsed, caption buttons, window
// placement, sub-controls) and the state file a window keeps in its data folder.

#include "controls/core/MControl.h"
#include "controls/core/MControlWindowBridge.h"
#include "foundation/MException.h"
#include "foundation/threads/MERWLock.h"
#include "graphics/base/MStyle.h"
#include "platform/system/file_system.h"
#include "streams/MEncoding.h"
#include "streams/MMemoryStream.h"
#include "streams/MStdFileStream.h"
#include "streams/module/MFile.h"
#include "streams/module/MModuleInstance.h"
#include "streams/module/MPath.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/MWindowSystem.h"
#include "windowing/MWindows.h"

#include <algorithm>
#include <climits>

namespace {

// Writes the state of a control tree into XML items and reads it back, for a window also through a
// file in the module's data folder. SaveState and LoadState descend through children that have
// enablesavestate, with one sub-item per control id; window placement is handled at the root
// alone. SaveStateFile and LoadStateFile wrap these two, take the path from GetStateFilePath and
// treat an empty path as nothing to do. An MException on the way is swallowed, so a window opens
// and closes even when its state cannot be read or written.
constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr int64_t kMaxStateFileSize = 1 << 20;

MString Flag(bool on) { return MString(on ? "1" : "0"); }

// A decimal attribute saturated to 32 bits.
int32_t ReadInt(MXMLItem& item, const char* name, int32_t defaultValue) {
  // A missing attribute yields the default, which passes through the same conversion as stored
  // text.
  const MString text = item.GetAttributeOrDefault(MString(name), MString::FromInteger(defaultValue));
  const int64_t value = MString::ToInteger(text, 10);
  // Clamped before the cast, which would otherwise wrap: 4294967297 becomes INT32_MAX and not 1.
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// An id that names a file of its own in the data folder, and nothing else.
bool IsPlainFileName(const MString& id) {
  // The id is joined to a folder path, where a separator or two dots would lead to another folder.
  // A dot inside a name, as in a.b, is allowed.
  const int32_t length = id.GetLength();
  if (length == 0 || id == MString(".") || id == MString("..")) return false;
  for (int32_t i = 0; i < length; ++i) {
    const uint32_t c = id[i];
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  }
  return true;
}

}  // namespace

// The answer tells a parent whether the sub-item is worth keeping; on false the parent deletes it.
// SaveStateFile ignores the answer and writes the root's item regardless.
bool MControl::SaveState(MXMLItem& item) {
  MSynchronizationGuard guard(Lock(), kShared);
  bool answer = false;
  if (flags.collapsable) {
    item.SetAttribute(MString("collapsed"), Flag(flags.collapsed));
    answer = true;
  }
  for (MObject* object : ownedObjects) {
    auto* button = dynamic_cast<MCaptionButtonInfo*>(object);
    if (button && button->IsSwitchable())
      item.SetAttribute(button->GetCaptionButtonName(), Flag(button->IsSwitchedOn()));
  }
  if (root == this) {
    if (flags.savewindowpos) {
      item.SetIntAttribute(MString("windowposx"), position.x);
      item.SetIntAttribute(MString("windowposy"), position.y);
      answer = true;
    }
    if (flags.savewindowsize) {
      MWindowSystem* system = control_window::GetWindowSystem();
      if (system && system->IsWindowMaximized(*this)) {
        item.SetAttribute(MString("maximized"), MString("1"));
      } else {
        // An item used before may still carry the attribute, and LoadState would then maximize the
        // window and skip position and size.
        item.RemoveAttribute(MString("maximized"));
        item.SetIntAttribute(MString("windowsizex"), size.x);
        item.SetIntAttribute(MString("windowsizey"), size.y);
      }
    }
  }
  if (flags.savesubcontrolstate) {
    for (MControlBase* child : children) {
      auto* control = dynamic_cast<MControl*>(child);
      if (!control || !control->flags.enablesavestate) continue;
      MXMLItem* sub = item.GetOrAddSubItem(control->id);
      if (control->SaveState(*sub)) {
        answer = true;
      } else {
        MXMLItem::Delete(sub);
      }
    }
  }
  return answer;
}

void LoadCaptionButtonState(MCaptionButtonInfo& button, MXMLItem& item) {
  if (!button.IsSwitchable()) return;
  const bool current = button.IsSwitchedOn();
  const MString text = item.GetAttributeOrDefault(button.GetCaptionButtonName(), Flag(current));
  const bool on = MString::ToInteger(text, 10) != 0;
  // The button is set only on a real change; a missing attribute falls back to the current state
  // and so changes nothing.
  if (on != current) button.SetSwitchedOn(on);
}

void MControl::LoadState(MXMLItem& item) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  // Comes before the placement, which checks flags.collapsed to decide whether a collapsed size is
  // needed.
  if (flags.collapsable) SetCollapsed(ReadInt(item, "collapsed", flags.collapsed ? 1 : 0) != 0);
  if (flags.savesubcontrolstate)
    for (MObject* object : ownedObjects)
      if (auto* button = dynamic_cast<MCaptionButtonInfo*>(object)) LoadCaptionButtonState(*button, item);
  if (root == this && (flags.savewindowpos || flags.savewindowsize))
    [&] {
      if (ReadInt(item, "maximized", 0) != 0) {
        Maximize();
        coreFlags.placementRestored = true;
        return;
      }
      // INT32_MAX serves as the mark for a missing attribute: without a saved position the saved
      // size is not applied either.
      if (ReadInt(item, "windowposx", INT32_MAX) == INT32_MAX) return;
      int64_t x = ReadInt(item, "windowposx", position.x);
      int64_t y = ReadInt(item, "windowposy", position.y);
      // The minimum has to be known before it can bound the saved size: a stored width of 50 with
      // a minimum of 200 gives 200.
      if (!coreFlags.minimalSizeDetected) DetectMinimalSize();
      // A size below the minimal one (or below 1) is no size to restore.
      int64_t w = std::max({ReadInt(item, "windowsizex", size.x), minimalSize.x, 1});
      int64_t h = std::max({ReadInt(item, "windowsizey", size.y), minimalSize.y, 1});
      MWindowSystem* system = control_window::GetWindowSystem();
      if (!system) return;
      // The centre picks the monitor. Edges are inclusive, so x 100 and width 201 end at 300 and
      // have their centre at 200.
      const MWindowSystem::Point centre{int32_t((2 * x + w - 1) / 2), int32_t((2 * y + h - 1) / 2)};
      MRect area;
      system->GetMonitorWorkArea(area, &centre);
      if (area.IsEmpty()) return;
      const int64_t W = int64_t(area.right) - area.left + 1, H = int64_t(area.bottom) - area.top + 1;
      // A placement far outside is dropped, a nearer one is shifted. In an area from 0 to 1919,
      // width 800 at x 3100 ends at 3899, past the limit of 3840, and is refused; at x 2000 it
      // ends at 2799 and moves to 1120 below.
      if (x < -W || y < -H || x + w - 1 >= 2 * W || y + h - 1 >= 2 * H) return;
      if (x + w - 1 > area.right) x -= x + w - 1 - area.right;
      // Checked after the right edge, so a window wider than the area lines up on the left and is
      // then cut to the area's width.
      if (x < area.left) x = area.left;
      if (y + h - 1 > area.bottom) y -= y + h - 1 - area.bottom;
      if (y < area.top) y = area.top;
      x = std::max<int64_t>(x, 0);
      y = std::max<int64_t>(y, 0);
      position = {int32_t(x), int32_t(y)};
      size = {int32_t(std::min(w, W)), int32_t(std::min(h, H))};
      if (flags.collapsed)
        if (MStyle* style = GetStyle()) {
          int32_t cw = 0, ch = 0;
          style->GetCollapsedSize(*this, cw, ch);
          // Brought up to date before GetCurrentWidth and GetCurrentHeight are asked for the
          // window rectangle.
          collapsedSize = {cw, ch};
        }
      SetWindowRect({position.x, position.y, position.x + GetCurrentWidth() - 1, position.y + GetCurrentHeight() - 1});
      coreFlags.placementRestored = true;
    }();
  // The early returns above leave only the lambda, so the children are restored even when the
  // placement was not.
  if (!flags.savesubcontrolstate) return;
  for (MControlBase* child : children) {
    auto* control = dynamic_cast<MControl*>(child);
    if (!control || !control->flags.enablesavestate) continue;
    // Element names match without regard to case.
    if (item.HasSubItem(control->id)) control->LoadState(*item.GetSubItem());
  }
}

// Returns an empty string when there is no usable file name or no module. The module of the window
// context comes before the general one; a root id of main gives main.winstate.
MString MControl::GetStateFilePath() {
  MSynchronizationGuard guard(Lock(), kShared);
  const MString name = root->id;
  if (!IsPlainFileName(name)) return MString();
  MModule* module = nullptr;
  if (MWindows* context = MWindows::GetInstance()) module = context->GetModule();
  if (!module) module = GetModuleInstance();
  if (!module) return MString();
  return JoinPath(module->GetOwnDataPath(), name + MString(".winstate"));
}

void MControl::SaveStateFile() {
  try {
    const MString path = GetStateFilePath();
    if (path.IsEmpty()) return;
    MXMLItem item(MString("ControlState"));
    {
      // The lock covers just the reading of the controls; serializing and writing to disk run
      // without this guard.
      MSynchronizationGuard guard(Lock(), kShared);
      GetRootControl()->SaveState(item);
    }
    MMemoryStream stream;
    item.Save(stream, true, MString("utf-8"));
    const int64_t length = stream.GetSize();
    // Back to the start, because saving left the position behind the written text and the data
    // pointer is taken at the current position.
    stream.Seek(0, 0);
    const uint8_t* data = length > 0 ? stream.GetCurrentData() : nullptr;
    const MString folder = MFile::NormalizePath(JoinPath(path, MString("..")));
    if (!MFile::DirectoryExists(folder)) MFile::CreatePath(folder);
    // A new file beside the old one, renamed over it once written whole:
    // a crash or a full disk leaves the old state.
    vellisant::platform::replace_file_contents(ToUTF8String(path), data, std::size_t(length));
  } catch (const MException&) {
    // The window closes normally without its state.
  }
}

void MControl::LoadStateFile() {
  MSynchronizationGuard guard(Lock(), kExclusive);
  try {
    const MString path = GetStateFilePath();
    if (path.IsEmpty() || !MFile::Exists(path) || MFile::IsFolder(path)) return;
    MStdFileStream file(path, MStdFileStream::kRead);
    // Checked before parsing, so an oversized file is never loaded; exactly 1048576 bytes still
    // pass.
    if (file.GetSize() > kMaxStateFileSize) return;
    MXMLItem item(MString("ControlState"));
    // A document that does not parse throws: nothing of it is applied.
    if (!item.Load(file)) return;
    GetRootControl()->LoadState(item);
  } catch (const MException&) {
    // The window keeps its state.
  }
}
