#include "windowing/MWindowProc.h"

#include "display/window/window_backend.h"
#include "foundation/MException.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MEventProcessor.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/base/MControlBase.h"
#include "graphics/base/MInputEvent.h"
#include "graphics/base/MRenderer.h"
#include "streams/MEncoding.h"
#include "streams/module/MFile.h"
#include "windowing/MWindowControl.h"
#include "windowing/MWindowDescriptor.h"
#include "windowing/MWindows.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

using vellisant::platform::event_kind;
using vellisant::platform::modifier_alt;
using vellisant::platform::modifier_ctrl;
using vellisant::platform::modifier_left;
using vellisant::platform::modifier_middle;
using vellisant::platform::modifier_right;
using vellisant::platform::modifier_shift;
using vellisant::platform::window_box;

namespace {

using Event = MNativeWindowSystem::Event;

// The backend's buttons: 1 left, 2 middle, 3 right.
constexpr uint32_t kLeftButton = 1;
constexpr uint32_t kRightButton = 3;

// The bits of MNativeWindowSystem::GetInputFlags.
constexpr uint8_t kMouseInputOn = 1;
constexpr uint8_t kKeyboardInputOn = 2;

constexpr uint32_t kButtonBits[kRightButton + 1] = {0, modifier_left, modifier_middle, modifier_right};

// The modifiers taken from the event; Alt is taken as it is now.
constexpr uint32_t kEventModifiers = modifier_left | modifier_middle | modifier_right | modifier_ctrl | modifier_shift;

// A button's release and double click by its press's type.
constexpr uint32_t kUpOffset = kInputLeftUp - kInputLeftDown;
constexpr uint32_t kDoubleClickOffset = kInputLeftDoubleClick - kInputLeftDown;

bool IsButton(uint32_t button) { return button >= kLeftButton && button <= kRightButton; }

// The press's event type by backend button.
uint32_t DownType(uint32_t button) {
  return button == kLeftButton ? kInputLeftDown : button == kRightButton ? kInputRightDown : kInputMiddleDown;
}

void InvalidateWhole(MNativeWindowSystem& system, const MControlBase& root, uint64_t window) {
  system.GetBackend().invalidate(window, {0, 0, std::max(1, root.size.x), std::max(1, root.size.y)});
}

MInputEvent KeyEvent(MNativeWindowSystem& system, MControlBase& root, uint32_t type) {
  MInputEvent input;
  input.type = type;
  MWindowSystem::Point cursor;
  system.GetCursorClientPos(root, cursor);
  input.x = cursor.x;
  input.y = cursor.y;
  uint8_t modifiers = 0;
  input.modifiers = system.GetModifierState(modifiers);
  return input;
}

void Keyboard(MNativeWindowSystem& system, const Event& event, MControlBase& root) {
  // Keyboard input off: the keys go nowhere, not even to the desktop.
  if ((system.GetInputFlags() & kKeyboardInputOn) == 0) return;
  const bool down = event.kind == event_kind::key_down;
  if (event.key != 0) {
    CallGuarded(
        down ? "Processing keyboard event MSystemEvent::KeyDown" : "Processing keyboard event MSystemEvent::KeyUp",
        [&] {
          MInputEvent input = KeyEvent(system, root, down ? kInputKeyDown : kInputKeyUp);
          input.key = event.key;
          root.DispatchEvent(input);
        });
  }
  if (!down || event.character == 0) return;
  // The text typed, as UTF-16 units.
  uint32_t units[2] = {event.character, 0};
  int count = 1;
  if (event.character >= 0x10000 && event.character <= 0x10FFFF) {
    units[0] = 0xD800 + ((event.character - 0x10000) >> 10);
    units[1] = 0xDC00 + ((event.character - 0x10000) & 0x3FF);
    count = 2;
  } else if (event.character > 0x10FFFF) {
    return;
  }
  for (int i = 0; i < count; ++i) {
    CallGuarded("Processing keyboard event MSystemEvent::Character", [&] {
      MInputEvent input = KeyEvent(system, root, kInputCharacter);
      input.character = units[i];
      root.DispatchEvent(input);
    });
  }
}

void FocusLost(MNativeWindowSystem& system, MControlBase& root) {
  MControlBase* other = system.GetControl(system.GetBackend().foreground_window());
  if (other == &root) other = nullptr;
  if ((root.flags.modal || root.flags.modeless) && root.flags.menuWindow) {
    // A menu stays open while the user works in a mixer window of the host.
    std::string title = system.GetBackend().title_under_pointer();
    std::transform(title.begin(), title.end(), title.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (!title.empty() && title.find("mixer") != std::string::npos) {
      root.ActivateWindow();
      return;
    }
  }
  MInputEvent input;
  input.type = kInputSystemFocus;
  input.on = false;
  input.control = other;
  root.DispatchEvent(input);
}

int64_t Mouse(MNativeWindowSystem& system, const Event& event, MControlBase& root) {
  switch (event.kind) {
    case event_kind::motion:
      return WndProcMouse(system, event, root, kInputMove, 0, false, false);
    case event_kind::wheel:
      return WndProcMouse(system, event, root, kInputWheel, event.wheel_delta, true, false);
    case event_kind::button_up: {
      if (!IsButton(event.button)) return 0;
      const uint32_t type = DownType(event.button) + kUpOffset;
      // After the release the button is no longer down.
      Event up = event;
      up.modifiers &= ~kButtonBits[event.button];
      // The press activated the window; a desktop that activates it later
      // than this release must not cost the click.
      const bool pressedHere = system.pressedWindow[event.button] == event.window;
      system.pressedWindow[event.button] = 0;
      return WndProcMouse(system, up, root, type, 0, false, pressedHere);
    }
    case event_kind::button_down: {
      if (!IsButton(event.button)) return 0;
      system.pressedWindow[event.button] = event.window;
      Event down = event;
      down.modifiers |= kButtonBits[event.button];
      MNativeWindowSystem::LastPress& last = system.lastPress;
      const bool twice = last.window == event.window && last.button == event.button && event.time_ms >= last.time &&
                         event.time_ms - last.time <= MNativeWindowSystem::kDoubleClickMs &&
                         std::abs(event.position.x - last.position.x) <= MNativeWindowSystem::kDoubleClickDistance &&
                         std::abs(event.position.y - last.position.y) <= MNativeWindowSystem::kDoubleClickDistance;
      if (twice) {
        // A third press starts a new pair.
        last = {};
        const uint32_t type = DownType(event.button) + kDoubleClickOffset;
        if (WndProcMouse(system, down, root, type, 0, false, true) != 0) return 1;
        return WndProcMouse(system, down, root, DownType(event.button), 0, true, true);
      }
      last = {event.window, event.button, event.time_ms, {event.position.x, event.position.y}};
      return WndProcMouse(system, down, root, DownType(event.button), 0, false, true);
    }
    default:
      return 0;
  }
}

void Posted(MNativeWindowSystem& system, const Event& event, MControlBase& root) {
  switch (event.message) {
    case kMessageInvalidate: {
      auto* control = reinterpret_cast<MControlBase*>(event.param2);
      if (event.param1 != 0) {
        // An area another thread asked for, in the root's coordinates.
        if (control != &root) return;
        const auto edge = [&](int shift) { return int32_t((event.param1 >> shift) & 0xFFFF); };
        system.InvalidateWindowRect(root, {edge(0), edge(16), edge(32), edge(48)}, true);
        return;
      }
      if (control == nullptr || control->root != &root) return;
      MWindowControl::InvalidateWholeWindow(*control);
      const MRect r{control->windowPosition.x, control->windowPosition.y,
                    control->windowPosition.x + control->GetCurrentWidth(),
                    control->windowPosition.y + control->GetCurrentHeight()};
      system.InvalidateWindowRect(root, r, true);
      return;
    }
    case kMessageShow:
      if (system.GetBackend().is_minimized(event.window)) system.GetBackend().restore(event.window);
      system.UpdateSizeLimits(root);
      system.MarkPopup(root, event.window);
      system.GetBackend().show(event.window);
      if (MWindowDescriptor* descriptor = MWindowDescriptor::Of(root)) descriptor->shown = true;
      return;
    case kMessageHide:
      system.GetBackend().hide(event.window);
      if (MWindowDescriptor* descriptor = MWindowDescriptor::Of(root)) descriptor->shown = false;
      return;
    default:
      // 1024 reaching the procedure, 1025: nothing; queued events follow.
      return;
  }
}

int64_t Handle(MNativeWindowSystem& system, const Event& event, MControlBase& root) {
  switch (event.kind) {
    case event_kind::paint: {
      MWindowDescriptor* descriptor = MWindowDescriptor::Of(root);
      if (descriptor == nullptr) return 0;
      MRect area{event.area.left, event.area.top, event.area.right - 1, event.area.bottom - 1};
      const MRect pending = descriptor->invalid;
      descriptor->invalid = MRect::Empty();
      if (area.IsEmpty()) {
        area = pending;
      } else if (!pending.IsEmpty()) {
        area = {std::min(area.left, pending.left), std::min(area.top, pending.top), std::max(area.right, pending.right),
                std::max(area.bottom, pending.bottom)};
      }
      if (area.IsEmpty()) return 0;
      {
        MLockGuard guard(system.GetPaintLock());
        system.PaintWindow(root, {area.left, area.top, area.right + 1, area.bottom + 1});
      }
      system.GetBackend().accept_files(event.window, root.flags.acceptsFiles);
      return 0;
    }
    case event_kind::files_dropped: {
      MStringList files;
      for (const std::string& path : event.files) {
        if (path.empty()) break;
        files.Add(MFile::NormalizePath(FromUTF8String(path)));
      }
      return MWindowControl::DropFiles(root, files) ? 1 : 0;
    }
    case event_kind::configure: {
      const int32_t width = event.area.right - event.area.left;
      const int32_t height = event.area.bottom - event.area.top;
      if (width < 0 || height < 0 || system.IsWindowMinimized(root)) return 0;
      // Only the newest size counts: a control that took an older one would
      // hand it back to the desktop, whose report of it would undo the next,
      // and so on for ever. The newer size comes with its own report.
      const window_box now = system.GetBackend().get_rect(event.window);
      const bool current = now.right - now.left == width && now.bottom - now.top == height;
      if (current && (root.size.x != width || root.size.y != height)) {
        // Not this window's own request: it takes the size as given.
        struct FromSystem {
          explicit FromSystem(bool& flag) noexcept : flag_(flag), was_(flag) { flag = true; }
          ~FromSystem() { flag_ = was_; }
          FromSystem(const FromSystem&) = delete;
          FromSystem& operator=(const FromSystem&) = delete;
          bool& flag_;
          const bool was_;
        } fromSystem(root.flags.sizeFromSystemWindow);
        root.Resize(width, height);
      }
      // A window whose size differs from its image is redrawn whole.
      const MWindowDescriptor* descriptor = MWindowDescriptor::Of(root);
      if (descriptor != nullptr &&
          (descriptor->backBuffer.GetWidth() != width || descriptor->backBuffer.GetHeight() != height))
        system.GetBackend().invalidate(event.window, {0, 0, width, height});
      return 0;
    }
    case event_kind::focus_in:
      root.ActivateWindow();
      if (MWindowControl::IsInputAllowed(root)) {
        MInputEvent input;
        input.type = kInputSystemFocus;
        input.on = true;
        root.DispatchEvent(input);
      }
      return 0;
    case event_kind::focus_out:
      FocusLost(system, root);
      return 0;
    case event_kind::close_request:
      // Only a modal loop acts on its end message; a modeless window has
      // none and closes as its own Close button closes it.
      if (root.flags.modal)
        system.GetBackend().post(event.window, kMessageEndModal, 0, reinterpret_cast<uintptr_t>(&root));
      else if (root.flags.modeless)
        root.CloseFromDesktop();
      else
        root.Close();
      return 0;
    case event_kind::key_down:
    case event_kind::key_up:
      Keyboard(system, event, root);
      return 0;
    case event_kind::motion:
    case event_kind::wheel:
    case event_kind::button_down:
    case event_kind::button_up:
      return Mouse(system, event, root);
    case event_kind::leave:
      if ((system.GetInputFlags() & kMouseInputOn) != 0) root.EndHover();
      return 0;
    case event_kind::posted:
      Posted(system, event, root);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

int64_t WndProcMouse(MNativeWindowSystem& system, const Event& event, MControlBase& root, uint32_t type,
                     int32_t wheelDelta, bool fromCursor, bool activating) {
  try {
    if ((system.GetInputFlags() & kMouseInputOn) == 0) {
      root.UpdateCursor();
      return 0;
    }
    {
      MSynchronizationGuard guard(root.windowLock, MERWLock::kShared);
      if (root.GetTopModalWindow() != nullptr) {
        root.UpdateCursor();
        // A press on a window that a modal one blocks brings the modal one
        // back with the keyboard: a window manager gives the keyboard to
        // the window clicked (a host's around this one, say), and the
        // second click of the double-click that opened the modal window
        // lands there.
        const bool press =
            type <= kInputMiddleDown || (type >= kInputLeftDoubleClick && type <= kInputMiddleDoubleClick);
        if (press && activating) root.ActivateWindow();
        return 0;
      }
    }
    MInputEvent input;
    input.type = type;
    input.wheelDelta = wheelDelta;
    {
      MSynchronizationGuard guard(root.windowLock, MERWLock::kShared);
      const MControlBase* under = MWindowControl::GetDeepestChildAt(root, {event.position.x, event.position.y});
      if (!root.flags.windowActive && !under->flags.inputWhileInactive) {
        if (!activating && !root.flags.anyMouseActivates) {
          root.UpdateCursor();
          return 0;
        }
        root.ActivateWindow();
      }
      if (fromCursor) {
        MWindowSystem::Point cursor;
        system.GetCursorClientPos(root, cursor);
        input.x = cursor.x;
        input.y = cursor.y;
        uint8_t modifiers = 0;
        input.modifiers = system.GetModifierState(modifiers);
      } else {
        input.x = event.position.x;
        input.y = event.position.y;
        // Alt as it is now, like the asynchronous key state.
        input.modifiers = (event.modifiers & kEventModifiers) | (system.GetBackend().modifier_state() & modifier_alt);
      }
    }
    if (type != kInputMove) {
      if (MWindows* context = system.GetOwner(); context != nullptr && context->mouseIgnoreDeadline != 0) {
        // Shortly after a window was hidden only what the hidden window
        // began is dropped: the wheel, and a release whose press went
        // elsewhere. Every press acts, and so does the release of a press
        // this window took: quick clicks land whatever came before them.
        const bool release = type == kInputLeftUp || type == kInputRightUp || type == kInputMiddleUp;
        if (system.GetTimeMs() < context->mouseIgnoreDeadline) {
          if (type == kInputWheel || (release && !activating)) return 1;
        } else {
          context->mouseIgnoreDeadline = 0;
        }
      }
    }
    return root.DispatchEvent(input) ? 1 : 0;
  } catch (const MException&) {
    return 0;
  } catch (...) {
    ReportUnexpectedException("WndProcMouse");
    return 0;
  }
}

int64_t MWindowProc(MNativeWindowSystem& system, const Event& event) {
  MControlBase* root = system.GetControl(event.window);
  if (root == nullptr) {
    // Messages to the GUI thread itself: only queued events to deliver.
    if (event.kind == event_kind::posted && event.message == kMessageForceExecute &&
        system.GetMessageLoopCounter() <= 0)
      GetGlobalEventProcessor().ProcessPendingEvents();
    return 0;
  }
  try {
    MWindowSystem::MessageLoopCounter check(system, true);
  } catch (const MException&) {
    // Another thread is inside the window system: no control code now; a
    // dropped paint comes back later.
    if (event.kind == event_kind::paint) InvalidateWhole(system, *root, event.window);
    return 1;
  }
  int64_t result = 0;
  try {
    result = Handle(system, event, *root);
  } catch (const MException&) {
  } catch (...) {
    ReportUnexpectedException("MWindowProc (messages)");
  }
  if (system.GetMessageLoopCounter() <= 0) {
    try {
      GetGlobalEventProcessor().ProcessPendingEvents();
    } catch (const MException&) {
      if (event.kind == event_kind::paint) InvalidateWhole(system, *root, event.window);
      result = 1;
    } catch (...) {
      ReportUnexpectedException("MWindowProc (messages)");
    }
  }
  return result;
}
