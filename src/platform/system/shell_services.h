#pragma once
// Per-thread start-up of the desktop's component services, in place of the
// component-model initialisation around the module's life. Linux desktops
// need none, so both calls do nothing; they mark where it would happen.

namespace vellisant::platform {

inline void start_shell_services() noexcept {}
inline void stop_shell_services() noexcept {}

}  // namespace vellisant::platform
