#pragma once
// The framework's static locks that belong to no single object. The
// global lock, the global event processor, the GUI wake-up, the control
// invalidator thread and the random state have their own headers; all of
// them live from load to unload.
//
// Order at load: the modulators' and the multiparameters' locks and the
// default global lock (constant-initialised, ready before any dynamic
// initialiser), the global event processor (also constant-initialised), the
// random state and the seed source, then the control invalidator thread
// without a system thread. At unload they go in the reverse order; by then
// the window system has stopped the invalidator thread, and a thread still
// found running is reported before it is stopped and collected.

#include "foundation/threads/MLock.h"

// Taken by the effect adapter's modulators and multiparameters.
MLock& GetModulatorsGlobalLock() noexcept;
MLock& GetMultiParametersGlobalLock() noexcept;
