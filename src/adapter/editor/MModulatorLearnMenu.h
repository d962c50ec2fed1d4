#pragma once
// The smart-learn menu of one modulator: "Learn" keeps the targets and
// records, "Clear & Learn" keeps only the first target until new ones are
// touched. The menu is the target of its own closed notification, so a
// menu deleted by the next one takes its handler along.
//
// Threads: GUI thread.

#include "lists/MMenu.h"

#include <cstdint>

class MAudioEffectPluginToAudioPluginAdapter;

class MModulatorLearnMenu : public MMenu {
 public:
  static constexpr int32_t kLearn = 0;
  static constexpr int32_t kClearAndLearn = 1;

  // The two items, the closed notification connected; not shown yet.
  MModulatorLearnMenu(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index);

  // The chosen value; -1 when the menu closed without a choice.
  int32_t GetChoice() const noexcept;
  // The closed notification: a choice starts the modulator's learn pass
  // and renames the buttons; none changes nothing.
  void OnClosed(MOnNotifyParams& params);

  MAudioEffectPluginToAudioPluginAdapter& adapter;
  int32_t index;
};

// The pencil and the right click of modulator `index`: while it learns the
// pass ends (unused targets dropped); otherwise a new learn menu replaces
// the modulator's previous one and opens over `owner`. Buttons renamed.
void ShowModulatorLearnMenu(MAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index, MControl* owner);
