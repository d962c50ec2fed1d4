#pragma once
// The control that shows one parameter record in a generated parameter
// panel, chosen by the record's type, its display option and the editor
// mode (0 Sliders, 1 Knobs, 2 Buttons):
//
//   float, integer     tracker / knob captioned with the name / value button
//   integer, switcher  a switcher in every mode
//   enumeration        a switcher, or a selector with showAsSelector
//   boolean            a check box, or a switchable button with showAsButton,
//                      showing the name
//   text               an edit holding the record's text
//
// A mode outside 0..2 gets the Sliders controls.
//
// Threads: GUI thread, while the panel is built under its window lock.

#include <cstdint>

class MControl;
class MPluginParameter;
class MValue;

// Makes the control as a child of `parent` with the record's key as its id,
// bound to the record's value. `value` receives the number or list value
// the control works on (a scale wrapper's inner number), which the control
// owns, or null for booleans and texts; the record's converter is already
// bound to it. `needsLabel` is false when the control shows the name itself.
// Types other than 1, 2, 3, 4 and 7 get no control (null).
MControl* CreateParameterControl(MPluginParameter& record, MControl* parent, MValue*& value, bool& needsLabel,
                                 int32_t mode);

// The state byte of a boolean record as the check boxes and switch buttons
// bind it: the byte itself, which they read and write whole on the GUI
// thread while the audio thread reads it relaxed. The caption buttons,
// which keep a bool, bind the same byte (records hold 0 or 1 there).
uint8_t* GetStateByte(MPluginParameter& record) noexcept;
bool* GetStateBool(MPluginParameter& record) noexcept;
