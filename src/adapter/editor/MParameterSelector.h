#pragma once
// "Select parameter": the modal tree of the plug-in's parameters, grouped
// by their identifiers' parts (" - " between them), the last part the
// parameter's row; the value of a row is the parameter's index.
//
// Threads: GUI thread; modal (the plug-in's other threads keep running).

#include <cstdint>

class MAudioPlugin;
class MControl;

// The chosen parameter index; -1 when the window closed without OK, 0 for
// OK without a chosen row. A `current` that no parameter has preselects
// nothing.
int32_t SelectParameter(MAudioPlugin& plugin, MControl* parent, int32_t current);
