#pragma once
// The channel modes as the product offers them: each mode's rich-text item
// (its name in bold over its description) on the settings window's page
// and in the pop-up menu of the header's channel-mode button, and the short
// name that button shows.
//
// Threads: GUI thread.

#include "foundation/MString.h"
#include "lists/MMenu.h"

#include <cstdint>

class MControl;

inline constexpr int32_t kProductChannelModeCount = 8;
// The mode that processes up to eight surround channels.
inline constexpr int32_t kSurroundChannelMode = 7;

// "<p><b>" + name + "</b><p>" + description for mode 0 .. 7, the
// description translated, the name not; empty for another index.
MString ChannelModeItemText(int32_t index);
// The short name of mode 0 .. 7 ("L+R" .. "7.1"); empty for another.
MString ChannelModeCaption(int32_t mode);
// Whether the mode is offered: its channel count lies within 1 .. 8.
bool IsChannelModeOffered(int32_t mode);

class MChannelModeMenu : public MMenu {
 public:
  // "ChannelModeMenu" owned by the owner's window: one item per offered
  // mode, its value the mode number; the surround mode's item is disabled
  // while surround is not enabled.
  MChannelModeMenu(MControl* owner, bool surroundEnabled);

  // The mode of the item chosen, or -1 when the menu ended without one.
  int32_t GetChosenMode() const noexcept;
};
