#pragma once
// A modulation target: one plug-in parameter driven by a modulator or a
// multiparameter around a value, over a range, in a range mode, optionally
// inverted and passed through a transfer shape; and ApplyRangeMode, which
// turns a driver signal into the parameter's value.
//
// MLFOParameter is a modulator's target (with the parameter's value before
// the modulator took it over); MMultiParameterParameter a multiparameter's
// (with its 33 bank values).
//
// Threads: targets are read and changed under their driver kind's lock
// (GetModulatorsGlobalLock, GetMultiParametersGlobalLock); nothing here
// takes a lock. ApplyRangeMode is pure and runs on the audio thread.

#include "foundation/MEnumNameHash.h"
#include "foundation/MString.h"
#include "plugin/MPluginParameter.h"
#include "shapes/envelope/MEnvelope.h"
#include "shapes/envelope/MEnvelopeComputer.h"

#include <cstdint>

class MAudioPlugin;
class MMultiParameter;
class MXMLStoreContext;

// A target's range mode, as ApplyRangeMode reads it (MRangeMode); MIDI controller
// records have one too.
enum class MAdapterRangeMode : int32_t {
  UpAndDown,
  FullRange,
  UpOnly,
  DownOnly,
  Interval,
};

template <>
struct MEnumDeclaration<MAdapterRangeMode> {
  static const MEnumNameHash& Names() noexcept;
};

using MRangeMode = MAdapterRangeMode;

// Audio thread: x is the driver signal (-1 to 1), v, m and r the Value,
// MaxValue and Range; mode 0 to 4 (any other maps every signal to v). No
// clamping follows: v, m and r within 0 to 1 keep the result there.
double ApplyRangeMode(double x, double v, double m, double r, uint32_t mode, bool invert) noexcept;

class MParameterToEdit {
 public:
  MParameterToEdit();
  // Copies every field; the records keep the other's converters and owner
  // (a container that takes the copy installs its own).
  MParameterToEdit(const MParameterToEdit& other);
  // Index, name, the three records' values (MPluginParameter::AssignValue:
  // not their converter owner or range), mode, flags, shape, computer,
  // learned range and value backup.
  MParameterToEdit& operator=(const MParameterToEdit& other);
  ~MParameterToEdit() = default;

  // Loads (context mode 0) or saves the target through the context's
  // current element. On load the parameter is looked up by name in
  // `plugin` (tolerantly); without a plug-in the index becomes -1.
  void Store(MXMLStoreContext& context, MAudioPlugin* plugin);

  // The value the shape gives at x (its computer); x itself when the shape
  // is off. Moves only the computer's evaluation position.
  double Shaped(double x) noexcept { return shapeEnabled != 0 ? shapeComputer.GetValueAt(x) : x; }

  int32_t index = 0;  // -1: the stored name was not found
  MString name;       // the parameter's identifier (GetParameterID)
  MPluginParameter value;
  MPluginParameter maxValue;
  MPluginParameter range;
  uint32_t rangeMode = 0;
  uint8_t invert = 0;
  uint8_t useFirstRange = 0;  // multiparameters: map with the first target's v, m, r and mode
  uint8_t enabled = 1;
  uint8_t shapeEnabled = 0;
  MEnvelope shape;
  MEnvelopeComputer shapeComputer;
  double learnedMinimum = -1.0;
  double learnedMaximum = -1.0;
  uint8_t keepOnlyIfLearned = 0;
  double valueBackup = -1.0;
};

class MLFOParameter : public MParameterToEdit {
 public:
  // MParameterToEdit::Store, then "ValueBackup".
  void Store(MXMLStoreContext& context, MAudioPlugin* plugin);
  // Points the target at a random parameter of the plug-in (none of the
  // modulation, shape, sync or controller parameters) and takes its value
  // as backup; with no eligible parameter the target stays as it is. The
  // target is enabled in every case. GUI thread (the shared generator).
  void PickRandomTarget(MAudioPlugin& plugin);
};

class MMultiParameterParameter : public MParameterToEdit {
 public:
  static constexpr int32_t kBankSlots = 33;  // banks 1 to 32 and a spare read with weight 0

  MMultiParameterParameter();
  MMultiParameterParameter(const MMultiParameterParameter& other) = default;
  // The target part, the bank values and interpolate.
  MMultiParameterParameter& operator=(const MMultiParameterParameter& other);

  // MParameterToEdit::Store with the plug-in of the multiparameter's owner;
  // in Banks mode then "Interpolate" and the bank values as the element's
  // text. Throws "Value doesn't have correct format." when the stored bank
  // values do not have the length of the bank count.
  void Store(MXMLStoreContext& context, const MMultiParameter& multiParameter);
  void CopyBanksFrom(const MMultiParameterParameter& other) noexcept;

  float banks[kBankSlots];
  uint8_t interpolate = 1;
};
