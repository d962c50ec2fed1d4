#pragma once
// Text converters of the adapter's own parameter records (modulation
// targets, multiparameters, controllers). Each follows the record
// converter's contract: an empty input asks for the display text of the
// record's value; a non-empty one is read as a number into the value and
// the output is left empty. A typed text that reads as no finite number
// leaves the value as it was.
//
// Threads: the caller's (GUI or host thread); no lock.

#include "foundation/MString.h"

class MPluginParameter;

// The value as a percentage; a typed number is a percentage (x 0.01).
void ConvertPercent(MString& output, MPluginParameter& record, const MString& input);
// The value in seconds shown in milliseconds; a typed number is
// milliseconds (x 0.001).
void ConvertMilliseconds(MString& output, MPluginParameter& record, const MString& input);

// A number limited to 0 to 1; a value that is not a number gives 0.
double LimitToUnit(double value) noexcept;
