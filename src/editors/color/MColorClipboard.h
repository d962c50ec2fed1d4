#pragma once
// The colour editor's clipboard format: a compact UTF-8 XML document
// (no indentation) whose root element "MColor" has no
// attributes and no children and holds the colour as eight upper-case
// hexadecimal digits RRGGBBAA, stored under the format registered as
// "QuorvaneColor". The editor's paste reads the same element back.
//
// Threads: GUI thread.

#include "values/MColor.h"

inline constexpr const char* kColorClipboardFormat = "QuorvaneColor";
inline constexpr const char* kColorClipboardElement = "MColor";

// The colour editor's copy command, over the editor's colour: registers
// the format (the same id every time) and replaces the clipboard's content
// by the colour's document. An MException on the way ends the copy without
// a word; other exceptions reach the caller.
void CopyColorToClipboard(const MColor& color);
