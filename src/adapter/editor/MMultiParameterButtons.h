#pragma once
// The row of the four multiparameter buttons the editor shows in edit
// mode. Each button carries its multiparameter's name ("REC" while it
// learns); a click opens its editor window, a right click or its pencil
// button its learn menu. Below the name sits a slider over the value
// (modes Normal and Banks) or a switch button (Switch and Trigger), one of
// them shown at a time. The adapter keeps links to the controls
// (multiParameterRow) and forwards its handlers here.
//
// Threads: GUI thread. The value is applied under the adapter's processing
// and settings locks, as every application from the editor is; a failed
// acquisition throws "Could not acquire mutex.".

#include <cstdint>

class MAudioEffectPluginToAudioPluginAdapter;
class MControl;
class MObject;

class MMultiParameterButtons {
 public:
  using EffectAdapter = MAudioEffectPluginToAudioPluginAdapter;

  // Builds the row into `parent`, then sets the captions.
  static void Create(EffectAdapter& adapter, MControl& parent);
  // Each button's caption, slider or switch by the mode, and their states.
  static void UpdateNames(EffectAdapter& adapter);
  // Multiparameter `index`'s slider or switch (and the top panel's knob or
  // switch) show the model again; its open editor's bank indicators follow.
  static void UpdateControls(EffectAdapter& adapter, int32_t index);

  // The handlers behind the adapter's forwarders; a control that carries
  // no multiparameter index is left alone.
  static void OnControlChanged(EffectAdapter& adapter, MObject* source);
  static void OnSwitch(EffectAdapter& adapter, MControl* source);
  static void OnLearnButton(EffectAdapter& adapter, MControl* source);

  // Fills a driver row of an editor body (the multiband editor's hook).
  static void BuildRow(EffectAdapter& adapter, MControl& row);

  // The multiparameter index a control carries under key 0, or -1.
  static int32_t IndexOf(MObject* source);
};
