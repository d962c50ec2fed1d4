/*
 * Shared help strings, with control tags around the names of keys and gestures, which the trackers
 * and value buttons put together in their CollectHelpItems methods.
 */
#pragma once
// The usage lines the value controls' help shares, word for word.

namespace value_help {

inline constexpr const char* kTrackerDescription =
    "Tracker (also known an slider) is an alternative to common knob control. However the tracker is typically "
    "quite small, easy to use and capable of quite high precision and in most cases provides immediate text or "
    "similar representation of value you are editing.";
// Worded for a control with one value; the interval tracker writes its own lines, since its
// buttons move different ends.
inline constexpr const char* kClickDrag = "<control>Click/drag using left mouse button</control> to change the value.";
inline constexpr const char* kRightDefault = "<control>Right mouse button</control> selects default value.";
inline constexpr const char* kFine =
    "<control>Mouse wheel</control>, <control>arrow keys</control> and vertical drag using <control>middle mouse "
    "button</control> or using <control>left mouse button while holding Ctrl</control> modifies the value more "
    "accurately.";
inline constexpr const char* kHomeEnd =
    "<control>Home key</control> configures minimal possible value, conversely <control>end key</control> setups a "
    "maximal one.";
// Fits only controls that keep the position from the press, so the value button leaves it out.
inline constexpr const char* kEscape =
    "<control>Esc or Backspace keys</control> restore the original value when hit during dragging.";
// The value button has a line of its own instead, because a double click opens its text entry too.
inline constexpr const char* kShiftText =
    "<control>Shift + left mouse button</control> lets you edit the value as text.";

}  // namespace value_help
