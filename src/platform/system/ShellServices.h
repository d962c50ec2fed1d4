#pragma once
// Per-thread start-up of the desktop's component services, in place of the
// component-model initialisation around the module's life. Linux desktops
// need none, so both calls do nothing; they mark where it would happen.

namespace vellisant::platform {

inline void StartShellServices() noexcept {}
inline void StopShellServices() noexcept {}

}  // namespace vellisant::platform
