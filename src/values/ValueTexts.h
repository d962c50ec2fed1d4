#pragma once
// The short texts of numbers with units that knobs, menus, meters and axes
// show. Each function returns a new string and keeps no state; any thread.
// Numbers are written with '.' whatever the process locale. Rounding is half
// up throughout: floor(x), plus one when the fraction is at least 0.5.

#include "foundation/MString.h"

// Ratio, 1.0 = 100 %: "50.0%", and two digits below 1 %: "0.50%".
MString FormatPercents(double ratio);

// Linear gain in decibels: "-6.02 dB" (two digits below 10 dB in size, one
// from there on: "-20.0 dB"); "silence" for a gain of (almost) 0. A negative
// gain is shown by its magnitude.
MString FormatVolumeDecibels(double gain);
// The same number without the unit, for meters.
MString FormatDecibelsNumber(double gain);

// "0 Hz", "0.5000 Hz", "5.00 Hz", "50.0 Hz", "440 Hz", "10.0 kHz".
MString FormatFrequency(double hz);
MString FormatLogFrequency(double log10Hz);
// The same steps with `separator` between number and unit ("440Hz").
MString FormatFrequencyWithSeparator(double hz, const MString& separator);
MString FormatLogFrequencyWithSeparator(double log10Hz, const MString& separator);

// Nearest note, octave and deviation: "A4 (0 cents)", "A4 (+20 cents)".
// Octaves count from C5 = ReferencePitchC5. Empty for 0 Hz and below.
MString FormatFrequencyAsNote(double hz);

// Panorama -1 (left) to +1 (right): "center", "50% left", "25% right".
MString FormatPan(double pan);
// The panorama a FormatPan text shows (the middle of the whole percent it
// stands for); false for a text of another form.
bool ParsePan(const MString& text, double& pan);

// Phase, 1.0 = one turn: "90° (25.0%)".
MString FormatDegrees(double phase);
// The phase of a typed number of degrees; for a FormatDegrees text, the
// middle of the phases that show as it (the percent is the finer part).
// False when the text has no number.
bool ParseDegrees(const MString& text, double& phase);

// Seconds shown in milliseconds: "0.050 ms", "5.0 ms", "2500 ms".
MString FormatTimeMS(double seconds);

// MIDI note: note 60 is "C5", 69 "A5", 0 "C0". Empty for a negative note.
MString FormatMIDINote(int note);

// Shape position 0 to 15: a shape name, or a blend of two neighbours
// "70% Sine power 8, 30% Sine power 4"; 15 and above are "Mess".
MString FormatSignalGeneratorShape(double position);
// The position a FormatSignalGeneratorShape text shows; false for a text
// that names no shape.
bool ParseSignalGeneratorShape(const MString& text, double& position);
// A typed shape: a FormatSignalGeneratorShape text (a shape's name in any
// letter case, a blend), else a leading number, the position itself; false
// for a text that is neither.
bool ReadSignalGeneratorShape(const MString& text, double& position);
