// The virtual-key codes the window system puts into MInputEvent::key and
// the controls test for.

#pragma once

#include <cstdint>

// Names the key codes that controls compare with the key field of key-down and key-up events.
inline constexpr uint32_t kKeyBackspace = 8;
inline constexpr uint32_t kKeyTab = 9;
inline constexpr uint32_t kKeyEnter = 13;
inline constexpr uint32_t kKeyEscape = 27;
inline constexpr uint32_t kKeySpace = 32;
inline constexpr uint32_t kKeyPageUp = 33;
inline constexpr uint32_t kKeyPageDown = 34;
inline constexpr uint32_t kKeyEnd = 35;
inline constexpr uint32_t kKeyHome = 36;
inline constexpr uint32_t kKeyLeft = 37;
inline constexpr uint32_t kKeyUp = 38;
inline constexpr uint32_t kKeyRight = 39;
inline constexpr uint32_t kKeyDown = 40;
inline constexpr uint32_t kKeyDelete = 46;
// The code stands for the key, not the character typed, so it is the same with or without Shift;
// modifiers tells the two apart.
inline constexpr uint32_t kKeyA = 65;
inline constexpr uint32_t kKeyF1 = 112;
