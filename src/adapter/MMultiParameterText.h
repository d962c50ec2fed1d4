#pragma once
// The texts of a multiparameter's value (0 to 1): a percentage, the bank
// position counted from 1 in Banks mode, or, in value mode "By first
// parameter", the text of its first target's parameter, so that a
// multiparameter driving a gain shows and takes decibels. The value
// controls of the editor and the automation parameter's record converter
// share them.
//
// A text produced or read through the first target's parameter may come
// back here (the first target is a multiparameter's own automation
// parameter); while one is under way on a thread, the same multiparameter
// answers that thread with the percent (or bank-position) text. The guard
// is per thread: the host's display thread and the GUI thread ask at once.
//
// Threads: any thread but the audio thread (GUI thread for the controls,
// the host's thread for the automation parameter). The first target's
// mapping and bank values are read under the multiparameters' lock
// (failure: "Could not acquire mutex."); no lock is held while the plug-in
// makes or reads a parameter text.

#include "foundation/MString.h"

class MMultiParameter;
class MPluginParameter;
class MValue;

class MMultiParameterText {
 public:
  // Tolerances of the search behind a typed text in the first parameter's
  // units, and of the bank pairs that hold a typed value.
  static constexpr double kSolveTolerance = 1e-10;
  static constexpr double kSolveWidth = 1e-20;
  static constexpr double kAcceptance = 1e-8;
  static constexpr double kBankTolerance = 1e-50;

  // The text of the current value; in value mode "By first parameter" the
  // first target parameter's current text, in every mode.
  static MString GetValueText(MMultiParameter& multiParameter);
  // The text the multiparameter would show at `value`.
  static MString FormatValue(MMultiParameter& multiParameter, double value);
  // Reads a typed text into `record`'s value (the multiparameter's Value
  // record or a copy of it), limited as the record limits it; false when
  // the text gives no value (the record is left alone).
  static bool ReadValueText(MMultiParameter& multiParameter, MPluginParameter& record, const MString& text);
  // Sets the current value from a typed text and applies it with host
  // notification; a text that gives no value changes nothing.
  static void ParseValueText(MMultiParameter& multiParameter, const MString& text);
  // The multiparameter value in 0..1 whose mapping onto the first target
  // comes nearest `wanted`, by bisection: the lower end once the mapping is
  // within kSolveTolerance or the interval narrower than kSolveWidth; where
  // the interval can no longer be halved, the end whose mapping is nearer.
  static double SolveForFirstTarget(MMultiParameter& multiParameter, double wanted);

  // Text converter of the value objects of the multiparameter's slider and
  // knob (user value: the multiparameter, borrowed). A typed text goes to
  // ParseValueText and comes back unchanged; an empty one gives
  // GetValueText.
  static MString ConvertValueText(MValue& value, const MString& text);

  // Whether this thread is producing or reading a text of the
  // multiparameter through its first target's parameter.
  static bool IsGuarded(const MMultiParameter& multiParameter) noexcept;
};
