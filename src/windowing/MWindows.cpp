/*
 * Builds the GUI context, publishes it as the current instance and takes it down again.
 * Construction installs the seams and services before it starts the two threads, and Release stops
 * the threads before it removes anything they could still use. Update requests only set a flag,
 * which the force-execute thread turns into a message for the GUI thread. The list of top-level
 * windows has its own lock, held while the list is read or changed but not while a window is
 * updated.
 */
#include "windowing/MWindows.h"

#include "foundation/MException.h"
#include "foundation/threads/MControlInvalidator.h"
#include "foundation/threads/MERWLock.h"
#include "graphics/base/MControlBase.h"
#include "graphics/base/MStyle.h"
#include "windowing/MNativeClipboard.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindowsModule.h"
#include "windowing/styles/MTexturedStyle.h"

#include <vector>

namespace {

std::atomic<MWindows*> gInstance{nullptr};
// Constant-initialised, so the table is ready before any dynamic initialiser runs and services can
// register at load time in whatever order.
constinit MWindowsService* gServices[MWindows::kMaxServices] = {};
constinit int32_t gServiceCount = 0;

// Lets no exception out, so Release goes on to its next step: an MException is dropped quietly,
// anything else is reported.
void StopThread(MThread& thread, const char* where) noexcept {
  try {
    thread.RequestStop();
    thread.WaitForEnd(-1);
  } catch (const MException&) {
  } catch (...) {
    ReportUnexpectedException(where);
  }
}

}  // namespace

// --- the force-execute thread ------------------------------------------------------

MWindows::MForceExecuteEventsThread::~MForceExecuteEventsThread() {
  // The thread has to end here, while the flag and the owner that Thread reads still exist.
  RequestStop();
  WaitForEnd(-1);
}

int32_t MWindows::MForceExecuteEventsThread::Thread() {
  while (!IsStopRequested()) {
    // Cleared before sending, so a request made meanwhile waits for the
    // next pass instead of being lost.
    if (requested.exchange(false, std::memory_order_acq_rel) && owner != nullptr)
      owner->GetWindowSystem()->SendForceExecuteEvents();
    // Requests that arrive during this wait share the one flag, so three of them lead to a single
    // message on the next pass.
    WaitForWake(kPeriodMs);
  }
  return 0;
}

// --- the context -----------------------------------------------------------------------

void MWindows::CreateInstance(MModule* module, MStyle* style, MWindowSystem* windowSystem) {
  // With a context in place the arguments are not taken over; their ownership stays with the
  // caller.
  if (gInstance.load(std::memory_order_acquire) != nullptr) return;
  MWindows* context = new MWindows(module, style, windowSystem);
  // Stored only after construction succeeded. Until then GetInstance does not return the new
  // context, so services and the style must use the one passed to them.
  gInstance.store(context, std::memory_order_release);
  if (auto* windowsModule = dynamic_cast<MWindowsModule*>(module)) windowsModule->SetOwnedContext(context);
}

bool MWindows::RegisterService(MWindowsService* service) noexcept {
  if (service == nullptr || gServiceCount >= kMaxServices) return false;
  gServices[gServiceCount++] = service;
  return true;
}

MWindows* MWindows::GetInstance() noexcept { return gInstance.load(std::memory_order_acquire); }

void MWindows::SetInstance(MWindows* context) noexcept { gInstance.store(context, std::memory_order_release); }

MWindows::MWindows(MModule* module, MStyle* style, MWindowSystem* windowSystem)
    : module_(module), style_(style), windowSystem_(windowSystem) {
  try {
    if (windowSystem_ == nullptr) windowSystem_ = MNativeWindowSystem::CreateX11();
    windowSystem_->RegisterWindowClass(this);
    if (style_ == nullptr) style_ = new MTexturedStyle;
    style_->LoadDefinition(this);
    // The seams go in before the threads start, so the invalidator thread
    // finds the wake-up from its first pass.
    SetDefaultStyle(style_);
    if (auto* native = dynamic_cast<MNativeWindowSystem*>(windowSystem_)) {
      clipboard_ = std::make_unique<MNativeClipboard>(native->GetBackend());
      MClipboard::SetProvider(clipboard_.get());
    }
    SetGuiWakeup(&wakeup_);
    // Set before the services are installed, so that a failing Install still makes Release remove
    // the services and seams.
    seamsInstalled_ = true;
    for (int32_t i = 0; i < gServiceCount; ++i) gServices[i]->Install(*this);
    MControlInvalidatorThread& invalidator = GetControlInvalidatorThread();
    invalidator.Start();
    invalidator.SetPriority(MThread::Priority::Idle);
    // Set before Start, because the thread reads the owner without a lock.
    forceExecuteThread_.owner = this;
    forceExecuteThread_.SetPriority(MThread::Priority::Low);
    forceExecuteThread_.Start();
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so the cleanup is done
    // here.
    Release();
    throw;
  }
}

MWindows::~MWindows() { Release(); }

void MWindows::Release() noexcept {
  StopThread(GetControlInvalidatorThread(), "Destroying invalidator thread");
  StopThread(forceExecuteThread_, "Destroying force execute thread");
  // Only after the invalidator thread stopped: nobody calls the wake-up now.
  if (seamsInstalled_) {
    seamsInstalled_ = false;
    for (int32_t i = gServiceCount - 1; i >= 0; --i) gServices[i]->Remove();
    SetGuiWakeup(nullptr);
    // Provider and default style are cleared only while they are still this context's own; a
    // replacement set by others stays.
    if (clipboard_ && MClipboard::GetProvider() == clipboard_.get()) MClipboard::SetProvider(nullptr);
    if (GetDefaultStyle() == style_) SetDefaultStyle(nullptr);
  }
  delete style_;
  style_ = nullptr;
  // The clipboard was made from the window system's backend and therefore goes before it.
  clipboard_.reset();
  delete windowSystem_;
  windowSystem_ = nullptr;
  forceExecuteThread_.owner = nullptr;
}

void MWindows::RefreshCursor() {
  if (windowSystem_ == nullptr) return;
  if (MControlBase* control = windowSystem_->GetForegroundControl()) control->UpdateCursor();
}

void MWindows::AddWindow(MControlBase* window) {
  MLockGuard lock(windowsLock_);
  windows_.Add(window);
}

void MWindows::RemoveWindow(MControlBase* window) {
  MLockGuard lock(windowsLock_);
  // Runs backwards so that a removal does not shift entries still to be checked. Removing A from
  // A, B, A drops index 2, then index 0, and leaves B.
  for (int32_t i = windows_.GetCount() - 1; i >= 0; --i)
    if (windows_[i] == window) windows_.RemoveAt(i);
}

MControlBase* MWindows::GetFirstWindow() const {
  MLockGuard lock(windowsLock_);
  return windows_.IsEmpty() ? nullptr : windows_[0];
}

int32_t MWindows::GetWindowCount() const {
  MLockGuard lock(windowsLock_);
  return windows_.GetCount();
}

void MWindows::UpdateWindowsOfStyle(MStyle* style) {
  // Raised before the first window is laid out, so sizes measured from here on carry the new
  // count.
  styleGeneration_.fetch_add(1, std::memory_order_acq_rel);
  if (style == nullptr) style = style_;
  // A copy of the list: an update may open or close windows.
  std::vector<MControlBase*> windows;
  {
    MLockGuard lock(windowsLock_);
    for (int32_t i = 0; i < windows_.GetCount(); ++i) windows.push_back(windows_[i]);
  }
  for (MControlBase* window : windows) {
    {
      // An earlier update in this loop may have closed this window. The pointer is only compared
      // until it is found in the list, never followed before that.
      MLockGuard lock(windowsLock_);
      bool listed = false;
      for (int32_t i = 0; i < windows_.GetCount() && !listed; ++i) listed = windows_[i] == window;
      if (!listed) continue;
    }
    if ((window->style != nullptr ? window->style : style_) != style) continue;
    MSynchronizationGuard guard(window->GetWindowLock(), MERWLock::kExclusive);
    window->InvalidateMinimalSize();
  }
}

// --- the wait cursor and the modifier state ----------------------------------------------

MWaitCursor::MWaitCursor() {
  if (MWindows* context = MWindows::GetInstance()) {
    context->SetForcedCursor(1);
    // The scope must end what it began: a refresh that fails leaves the
    // cursor as it is.
    CallGuarded("MWaitCursor::MWaitCursor", [context] { context->RefreshCursor(); });
  }
}

MWaitCursor::~MWaitCursor() {
  CallGuarded("MWaitCursor::~MWaitCursor", [] {
    if (MWindows* context = MWindows::GetInstance()) {
      // The destructor looks the context up again, since it may have gone during the scope.
      context->SetForcedCursor(-1);
      context->RefreshCursor();
    }
  });
}

uint8_t& GetMouseKeyFlags(uint8_t& flags) {
  flags = 0;
  MWindows* context = MWindows::GetInstance();
  if (context != nullptr && context->GetWindowSystem() != nullptr) context->GetWindowSystem()->GetModifierState(flags);
  return flags;
}
