/*
 * Keeps one table of channel modes and derives the item texts, the short captions and the pop-up
 * menu from it. The row index is the mode number throughout: it becomes the menu item's value and
 * comes back from GetChosenMode. Numbers outside the table give empty text, false or -1 instead of
 * an access past its end.
 */
#include "product/editor/MChannelModeMenu.h"

#include "foundation/MTranslationTable.h"
#include "lists/MMenuItem.h"

namespace {

struct ChannelMode {
  const char* name;
  const char* description;
  const char* caption;
  int32_t channels;
};

// Row order is part of the meaning: row 7 has to stay the surround row, which kSurroundChannelMode
// picks out.
const ChannelMode kModes[kProductChannelModeCount] = {
    {"Left + Right", "Default setting for stereo (or mono) processing.", "L+R", 2},
    {"Left", "Processes the left channel only.", "L", 1},
    {"Right", "Processes the right channel only.", "R", 1},
    {"Mid", "Processes mono content.", "M", 1},
    {"Side", "Processes stereo content.", "S", 1},
    {"Mid + Side", "Processes mono & stereo contents separately.", "M+S", 2},
    {"Left + Right (neg)", "Processes both channels, but inverts the right one.", "L+R-", 2},
    {"Surround", "Surround processing of up to 8 channels.", "7.1", 8},
};

bool IsMode(int32_t mode) { return mode >= 0 && mode < kProductChannelModeCount; }

}  // namespace

MString ChannelModeItemText(int32_t index) {
  if (!IsMode(index)) return MString();
  const ChannelMode& mode = kModes[index];
  return MString("<p><b>") + MString(mode.name) + MString("</b><p>") + TranslateText(MString(mode.description));
}

MString ChannelModeCaption(int32_t mode) { return IsMode(mode) ? MString(kModes[mode].caption) : MString(); }

bool IsChannelModeOffered(int32_t mode) {
  return IsMode(mode) && kModes[mode].channels >= 1 && kModes[mode].channels <= 8;
}

MChannelModeMenu::MChannelModeMenu(MControl* owner, bool surroundEnabled) : MMenu(owner, MString("ChannelModeMenu")) {
  for (int32_t mode = 0; mode < kProductChannelModeCount; ++mode) {
    if (!IsChannelModeOffered(mode)) continue;
    MContentRef content;
    content.GetWritableData().SetSTML(ChannelModeItemText(mode));
    auto* item = new MMenuItem(content, uint64_t(mode));
    // Clears the enabled bit alone; the item stays listed and keeps its other flags.
    if (mode == kSurroundChannelMode && !surroundEnabled) item->flags = uint8_t(item->flags & ~MMenuItem::kEnabled);
    AddItem(item);
  }
}

int32_t MChannelModeMenu::GetChosenMode() const noexcept {
  // Compared as unsigned 64-bit, so a value of 8 or more gives -1 and the cast sees 0 to 7 at
  // most.
  return chosenValue < uint64_t(kProductChannelModeCount) ? int32_t(chosenValue) : -1;
}
