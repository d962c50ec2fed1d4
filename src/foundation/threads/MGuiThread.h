#pragma once
// The one answer to "is this the GUI thread?" for both wings. The editor's
// window system names the thread it starts on (MNativeWindowSystem, as the
// GUI context registers with it) and takes the name back when it goes; the
// audio wing reads the answer here without knowing the window system.
//
// While no window system runs (tests, a headless render, a host that never
// opens an editor) there is no GUI thread: IsGuiThread answers false on
// every thread, and IsGuiThreadOrNone true, since then nothing else touches
// the controls and the thread at hand may do the GUI thread's work itself.
//
// Threads: see docs/threads.md.

#include <thread>

// Any thread, the audio thread included: never blocks.
bool IsGuiThread() noexcept;
bool HasGuiThread() noexcept;
// The caller may do the GUI thread's work now: it is the GUI thread, or
// none is set.
inline bool IsGuiThreadOrNone() noexcept { return IsGuiThread() || !HasGuiThread(); }

// The window system, at its start: the calling thread is the GUI thread
// from now on (the last caller wins).
void SetGuiThread() noexcept;
// The window system, at its end: no GUI thread, when `thread` is still the
// one set (a later window system's claim stays).
void ReleaseGuiThread(std::thread::id thread) noexcept;
