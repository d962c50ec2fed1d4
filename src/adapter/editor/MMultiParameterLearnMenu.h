#pragma once
// A multiparameter's context menu, opened by the pencil button or a right
// click on its button: "Learn" (0) and "Clear & Learn" (1) start a learn
// pass, "Attach MIDI controller" (10) gives its automation parameter a
// MIDI controller, and "Reorder -> Multiparameter k" (20 to 23) moves it
// to position k. While the multiparameter learns, the same gesture ends
// the pass instead. The multiparameter holds the menu last shown
// (learnMenu) until the next one replaces it.
//
// Threads: GUI thread.

#include "lists/MMenu.h"

#include <cstdint>

class MAudioEffectPluginToAudioPluginAdapter;

class MMultiParameterLearnMenu : public MMenu {
 public:
  using EffectAdapter = MAudioEffectPluginToAudioPluginAdapter;

  // The menu of multiparameter `index` (0 to 3) with its learn entries.
  MMultiParameterLearnMenu(EffectAdapter& adapter, int32_t index);
  // A menu closes once more as it goes: that closing chooses nothing.
  ~MMultiParameterLearnMenu() override;

  // Ends the learn pass of a learning multiparameter; otherwise a new menu
  // replaces the one it held and opens modeless over `owner`.
  static void Show(EffectAdapter& adapter, int32_t index, MControl* owner);

  // Appends the entries from "Attach MIDI controller" on; the reorder
  // entry of the multiparameter's own position is disabled.
  void AddMenuItems();
  // The closed notification: the chosen value (none: -1) goes to the learn
  // pass or to the adapter's multiparameter command, once per choice.
  void OnClosed(MOnNotifyParams& params);

  EffectAdapter& adapter;
  int32_t index;
};
