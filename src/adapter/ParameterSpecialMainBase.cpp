/*
 * Maps normalised host values (0 to 1) onto the fields of a signal generator or an ADSR envelope,
 * one wrapper per block of values, each value picked by a local index. Writing, reading, texts,
 * parsing, names and spans of a block all rest on the same index order and scale law, so a change
 * to one has to be carried through the others. A generator write stores its field and flags the
 * waveform table as out of date, and RebuildWrittenShape later rebuilds it or requests that; an
 * envelope write recalculates at once. In the other direction the editor's events reach handlers
 * that note the write and then send the values already in the object to the host.
 */
#include "adapter/ParameterSpecialMainBase.h"

#include "foundation/MStringList.h"
#include "foundation/threads/MRandom.h"
#include "foundation/threads/MRelaxedAtomic.h"
#include "plugin/MHostWriteScope.h"
#include "plugin/MProcessingThreadScope.h"
#include "plugin/MStateLoadScope.h"
#include "values/ValueTexts.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// The highest step shape a write may store; the normalising scale below is a separate, fixed
// number.
constexpr int32_t kStepTypeLast = MSignalGenerator::kStepTypeCount - 1;
// Step shapes are normalised over 37 steps.
constexpr double kStepTypeScale = 37.0;
constexpr int32_t kShapeHarmonics = MSignalGenerator::kAddedHarmonicCount;
constexpr int32_t kHarmonicLevels = 64;
// One past the last index of the harmonics block: 10 + 2 * 64 = 138. Locals 0 to 9 are settings,
// 10 to 137 alternate between the level and the phase of a harmonic.
constexpr int32_t kHarmonicsBlock = 10 + 2 * kHarmonicLevels;

// Dividing by 32767 makes the upper end reachable: a raw 32767 gives exactly 1.0.
double Draw() noexcept { return double(MRandom::Next()) / 32767.0; }
// Not a number reads as 0.
double Clamp01(double v) noexcept { return !(v > 0.0) ? 0.0 : v > 1.0 ? 1.0 : v; }
// Stretches 0 to 1 over -1 to 1, so 0.75 becomes 0.5 and the middle 0.5 becomes 0. Neither this
// nor its inverse below limits its argument.
double Bipolar(double v) noexcept { return 2.0 * v - 1.0; }
double FromBipolar(double x) noexcept { return (x + 1.0) / 2.0; }
// "25" gives 0.25. Nothing is limited here, so "150" gives 1.5.
double ParsePercent(const MString& text) { return MString::ToDouble(text) * 0.01; }
// The percentage is of the -1 to 1 value, and the result is normalised: "-50" is -0.5 and returns
// 0.25.
double ParseBipolarPercent(const MString& text) { return (MString::ToDouble(text) * 0.01 + 1.0) / 2.0; }
// Rounds a value to single precision though its field is a double. Write and text conversion both
// use it, so the text shows exactly what a write would store.
double SingleRounded(double x) noexcept { return double(float(x)); }

// The spans of the fields of locals 0 to n - 1 that have one.
template <class FieldOf>
int32_t FieldSpans(MValueSpan* spans, int32_t room, int32_t n, FieldOf fieldOf) {
  int32_t k = 0;
  for (int32_t local = 0; local < n; ++local) {
    const double* field = fieldOf(local);
    // An index without a field takes no span, so span k need not belong to local k.
    if (field == nullptr) continue;
    // Tested before the store, so the array is never overrun. With room for three and four fields
    // the result is -1 although three spans are already filled in; a caller must go by the result.
    if (k == room) return -1;
    spans[k++] = MValueSpan{field, 1, MValueSpan::PlainDouble};
  }
  return k;
}

// What of a generator its element holds: the settings of its mode (of
// Normal, the steps up to the step count; of Harmonics, the levels up to its
// count), marked `holding` (whole, or to the document's digits). Whether
// the element is in the document its owner says.
template <class B>
void HeldByMode(const MSignalGenerator& g, int32_t count, uint8_t* held, int32_t mode, int32_t upTo = -1,
                uint8_t holding = 1) {
  // A negative upTo means no limit. In the right mode an upTo of 16 marks locals 0 to 15 and
  // clears the rest; in another mode every entry is cleared.
  const bool inMode = g.Mode == mode;
  for (int32_t local = 0; local < count; ++local) held[local] = inMode && (upTo < 0 || local < upTo) ? holding : 0;
}
MString Numbered(const char* stem, int32_t n) { return MString(stem) + IntegerToString(n); }

int32_t RoundHalfUp(double x) noexcept {
  const double whole = std::floor(x);
  return int32_t(whole + (x - whole >= 0.5 ? 1.0 : 0.0));
}

// Helpers for the editor side; nothing happens without services.
MWrapperEditorServices* Services() noexcept { return MWrapperEditorServices::Installed(); }

}  // namespace

// --- common base ------------------------------------------------------------------

void RebuildWrittenShape(MSignalGenerator* generator) {
  // Value writes only set this flag, so a run of writes before this call costs a single rebuild.
  if (generator == nullptr || !generator->RecalculatePending.load(std::memory_order_acquire)) return;
  const bool audioThread = MProcessingThreadScope::Active() || MProcessingThreadScope::Processed();
  // The order of the tests matters: on the processing thread, or while the host writes, the
  // rebuild is only requested and RebuildPending is not even called. Elsewhere it is tried at
  // once, and the request is the fallback when it returns false.
  if (audioThread || MHostWriteScope::Active() || !generator->RebuildPending(false)) generator->RequestRebuild();
}

ParameterSpecialMainBase::~ParameterSpecialMainBase() = default;

// The index is ignored, so all values of a block share one identifier text.
MString ParameterSpecialMainBase::GetID(int32_t) {
  return ConcatenateWithDash(ConcatenateWithDash(identifier, name), GetIDSuffix());
}

// The editor wrote the object itself: the ramps hear of it as of any write.
void ParameterSpecialMainBase::SendValuesToHost(MOnNotifyParams&) {
  // Noted before anything is sent; the other editor handlers below keep the same order.
  NoteWrite();
  SendAllAutomation();
}

// --- ParameterSignalGeneratorT -------------------------------------------------------

namespace {
// Indexed by local in the order of GeneratorField, whose field names differ: "Custom morph" is
// EnvelopeDepth and "Step sequencer" is StepDepth.
const char* const kGeneratorNames[4] = {"Shape", "Custom morph", "Step sequencer", "Smoothness"};

// The one place that ties an index to a field. Null for any other index doubles as the range check
// of the callers.
double* GeneratorField(MSignalGenerator& g, int32_t local) noexcept {
  switch (local) {
    case 0:
      return &g.ShapePosition;
    case 1:
      return &g.EnvelopeDepth;
    case 2:
      return &g.StepDepth;
    case 3:
      return &g.Smoothness;
    default:
      return nullptr;
  }
}

// Takes the stored value, not the normalised one: for local 0 a position from 0 to 15, otherwise a
// fraction shown as a percentage.
MString GeneratorText(int32_t local, double x) {
  if (local == 0) return FormatSignalGeneratorShape(x);
  if (local >= 1 && local <= 3) return FormatPercents(x);
  return MString();
}

// A write changed the table: it is rebuilt before its next use (see
// RebuildWrittenShape), without a new analysis of the custom sample.
void MarkChanged(MSignalGenerator& g, bool analyse = false) noexcept {
  if (analyse) {
    g.AskAnalysis();
  } else {
    // Clears the request instead of leaving it alone, so an analysis that an earlier write asked
    // for and that is still waiting is dropped as well.
    g.AnalysisPending = false;
  }
  // Set last. RebuildWrittenShape reads the flag with acquire order, so a thread that sees it set
  // also sees the field and the analysis flag written before it.
  g.RecalculatePending = true;
}
}  // namespace

// The shape position runs from 0 to 15, so a normalised 0.5 is stored as 7.5; the other three are
// stored as they come. An index without a field stores nothing, yet still marks the table and
// reports a change.
template <class B>
bool ParameterSignalGeneratorT<B>::WriteValue(int32_t local, double v) {
  MSignalGenerator& g = *this->object;
  if (double* field = GeneratorField(g, local)) StoreWhole(*field, local == 0 ? 15.0 * v : v);
  MarkChanged(g);
  return true;
}

// Undoes the scale of WriteValue, so a position of 7.5 reads 0.5. An index without a field reads
// 0.
template <class B>
double ParameterSignalGeneratorT<B>::GetValue(int32_t local) {
  const double* field = GeneratorField(*this->object, local);
  if (field == nullptr) return 0.0;
  return local == 0 ? LoadWhole(*field) / 15.0 : LoadWhole(*field);
}

// The spans address the fields themselves, in their own units: the shape position appears there as
// 0 to 15, not as GetValue returns it.
template <class B>
int32_t ParameterSignalGeneratorT<B>::GetValueSpans(MValueSpan* spans, int32_t room) {
  return FieldSpans(spans, room, this->count, [&](int32_t local) { return GeneratorField(*this->object, local); });
}

// No limit is passed, so in Normal mode all four settings count as held and in any other mode none
// does.
template <class B>
void ParameterSignalGeneratorT<B>::GetHeldByDocument(uint8_t* held) {
  HeldByMode<B>(*this->object, this->count, held, MSignalGenerator::kModeNormal);
}

template <class B>
MString ParameterSignalGeneratorT<B>::GetName(int32_t local) {
  return local >= 0 && local < 4 ? MString(kGeneratorNames[local]) : MString();
}

template <class B>
MString ParameterSignalGeneratorT<B>::GetValueText(int32_t local) {
  const double* field = GeneratorField(*this->object, local);
  return field != nullptr ? GeneratorText(local, *field) : MString();
}

template <class B>
MString ParameterSignalGeneratorT<B>::GetValueTextFrom01(int32_t local, double v) {
  return GeneratorText(local, local == 0 ? 15.0 * v : v);
}

template <class B>
double ParameterSignalGeneratorT<B>::ParseValueText(int32_t local, const MString& text) {
  if (local == 0) {
    // The shape text names the shapes it blends; a number is a position.
    double position = 0.0;
    // Only a text the shape parser refuses is read as a number. Either way the result is a
    // position, so 7.5 returns 0.5.
    if (!ParseSignalGeneratorShape(text, position)) position = MString::ToDouble(text);
    return position / 15.0;
  }
  if (local >= 1 && local <= 3) return ParsePercent(text);
  return 0.0;
}

template <class B>
void ParameterSignalGeneratorT<B>::ConnectEditor(MWrapperEditorServices& services, MObject* editor) {
  // This event carries no item number, so its handler sends the whole block.
  ReconnectEditorEvent(services.GetEditorEvent(editor, MWrapperEditorServices::EditorChanged), this,
                       &ParameterSignalGeneratorT::SendValuesToHost);
}

template <class B>
bool ParameterSignalGeneratorT<B>::RandomizeValues(double amount) {
  // The shape moves by at most the amount, as a share of its range, to either side. With amount
  // 0.2 a position of 7.5 (0.5 normalised) ends between 4.5 and 10.5, and Clamp01 stops it at the
  // ends.
  MSignalGenerator& g = *this->object;
  // Written whole: the audio thread's ramps may write them meanwhile.
  StoreWhole(g.ShapePosition, 15.0 * Clamp01(LoadWhole(g.ShapePosition) / 15.0 + (Draw() - 0.5) * 2.0 * amount));
  // Drawn afresh whatever the amount, even for an amount of 0.
  StoreWhole(g.EnvelopeDepth, Draw());
  const double u = Draw();
  const double steps = LoadWhole(g.StepDepth);
  // The twentieth power keeps the step depth near 0 for most draws: 0.9 gives about 0.12. Below a
  // full amount the depth moves by at most a quarter of the amount, so 0.4 shifts it by up to 0.1.
  StoreWhole(g.StepDepth, amount >= 1.0 ? std::pow(u, 20.0) : Clamp01(steps + (u - 0.5) * 2.0 * amount * 0.25));
  // One recalculation after all three fields, here directly and not through the pending flag that
  // WriteValue sets.
  g.Recalculate();
  return true;
}

// --- step values -------------------------------------------------------------------

template <class B>
bool ParameterSignalGeneratorStepSequencerT<B>::WriteValue(int32_t local, double v) {
  // Steps are floats from -1 to 1: a normalised 0.75 is stored as 0.5, and 0 is the full negative
  // step.
  MSignalGenerator& g = *this->object;
  // The audio thread reads the steps without the shape lock (GetValue).
  if (local >= 0 && local < MSignalGenerator::kMaxSteps) StoreWhole(g.Item[local], float(Bipolar(v)));
  MarkChanged(g);
  return true;
}

// The 0 for an index outside the array is the normalised end that stands for -1, not the middle.
template <class B>
double ParameterSignalGeneratorStepSequencerT<B>::GetValue(int32_t local) {
  if (local < 0 || local >= MSignalGenerator::kMaxSteps) return 0.0;
  return FromBipolar(double(LoadWhole(this->object->Item[local])));
}

template <class B>
void ParameterSignalGeneratorStepSequencerT<B>::GetValues(double* values) {
  // The block may be larger than the step array. The entries beyond it are filled with 0, as
  // GetValue answers for them, so none is left unset.
  const int32_t n = std::min(this->count, MSignalGenerator::kMaxSteps);
  for (int32_t local = 0; local < n; ++local) values[local] = FromBipolar(double(LoadWhole(this->object->Item[local])));
  for (int32_t local = n; local < this->count; ++local) values[local] = 0.0;
}

// The steps lie side by side in one array, so a single span covers them all, in the stored -1 to 1
// form.
template <class B>
int32_t ParameterSignalGeneratorStepSequencerT<B>::GetValueSpans(MValueSpan* spans, int32_t room) {
  if (room < 1) return -1;
  spans[0] = MValueSpan{this->object->Item, std::min(this->count, MSignalGenerator::kMaxSteps), MValueSpan::PlainFloat};
  return 1;
}

template <class B>
void ParameterSignalGeneratorStepSequencerT<B>::GetHeldByDocument(uint8_t* held) {
  // The document writes a step with six decimals, fewer than the value
  // has: the exact value goes beside it.
  const MSignalGenerator& g = *this->object;
  // With 16 steps, locals 0 to 15 are marked and the rest cleared. The clamp also keeps a negative
  // step count from reaching HeldByMode, where it would mean no limit.
  HeldByMode<B>(g, this->count, held, MSignalGenerator::kModeNormal,
                std::clamp(g.StepItemCount, 0, MSignalGenerator::kMaxSteps), MAudioPlugin::kHeldToDigits);
}

// Shown numbers start at 1, so local 0 is "Value 1".
template <class B>
MString ParameterSignalGeneratorStepSequencerT<B>::GetName(int32_t local) {
  return Numbered("Value ", local + 1);
}

template <class B>
MString ParameterSignalGeneratorStepSequencerT<B>::GetValueText(int32_t local) {
  if (local < 0 || local >= MSignalGenerator::kMaxSteps) return MString();
  return FormatPercents(double(this->object->Item[local]));
}

// Goes through float like the write does, so the text matches the value that would be stored.
template <class B>
MString ParameterSignalGeneratorStepSequencerT<B>::GetValueTextFrom01(int32_t, double v) {
  return FormatPercents(double(float(Bipolar(v))));
}

template <class B>
double ParameterSignalGeneratorStepSequencerT<B>::ParseValueText(int32_t, const MString& text) {
  return ParseBipolarPercent(text);
}

// An item event names the step that changed, so only that value goes to the host.
template <class B>
void ParameterSignalGeneratorStepSequencerT<B>::ConnectEditor(MWrapperEditorServices& services, MObject* editor) {
  ReconnectEditorEvent(services.GetItemEvent(editor, MWrapperEditorServices::StepValueChanged), this,
                       &ParameterSignalGeneratorStepSequencerT::OnStepChanged);
}

template <class B>
void ParameterSignalGeneratorStepSequencerT<B>::OnStepChanged(MOnItemParams<int32_t>& params) {
  // Comes before the range check, so the write is noted even when the item lies outside this block
  // and nothing is sent.
  this->NoteWrite();
  if (params.item >= 0 && params.item < this->count) this->SendAutomation(params.item);
}

// --- step shapes -------------------------------------------------------------------

template <class B>
bool ParameterSignalGeneratorStepSequencerTypesT<B>::WriteValue(int32_t local, double v) {
  MSignalGenerator& g = *this->object;
  // A normalised 0.5 is 18.5 on the scale and rounds up to 19. The limit is a separate step
  // because the scale is fixed and does not follow the number of step types. Clamp01 comes first,
  // so the conversion to an integer gets a number between 0 and 37 even for an input that is not a
  // number.
  if (local >= 0 && local < MSignalGenerator::kMaxSteps)
    StoreWhole(g.Types[local], int8_t(std::clamp(RoundHalfUp(kStepTypeScale * Clamp01(v)), 0, kStepTypeLast)));
  MarkChanged(g);
  return true;
}

// Type 19 reads 19 / 37, about 0.514, which WriteValue rounds back to 19.
template <class B>
double ParameterSignalGeneratorStepSequencerTypesT<B>::GetValue(int32_t local) {
  if (local < 0 || local >= MSignalGenerator::kMaxSteps) return 0.0;
  return double(LoadWhole(this->object->Types[local])) / kStepTypeScale;
}

// The values of this block lie on multiples of 1 / 37.
template <class B>
int32_t ParameterSignalGeneratorStepSequencerTypesT<B>::GetValueGrid(int32_t) {
  return int32_t(kStepTypeScale);
}

template <class B>
void ParameterSignalGeneratorStepSequencerTypesT<B>::GetValues(double* values) {
  const int32_t n = std::min(this->count, MSignalGenerator::kMaxSteps);
  for (int32_t local = 0; local < n; ++local)
    values[local] = double(LoadWhole(this->object->Types[local])) / kStepTypeScale;
  // Clears the entries past the step array, as GetValue would return them.
  for (int32_t local = n; local < this->count; ++local) values[local] = 0.0;
}

// The span holds the raw shape numbers as signed bytes, not the normalised positions.
template <class B>
int32_t ParameterSignalGeneratorStepSequencerTypesT<B>::GetValueSpans(MValueSpan* spans, int32_t room) {
  if (room < 1) return -1;
  spans[0] = MValueSpan{this->object->Types, std::min(this->count, MSignalGenerator::kMaxSteps), MValueSpan::PlainInt8};
  return 1;
}

template <class B>
void ParameterSignalGeneratorStepSequencerTypesT<B>::GetHeldByDocument(uint8_t* held) {
  const MSignalGenerator& g = *this->object;
  // Marked with the plain 1, unlike the step values: a shape is a small whole number, so no digits
  // get lost.
  HeldByMode<B>(g, this->count, held, MSignalGenerator::kModeNormal,
                std::clamp(g.StepItemCount, 0, MSignalGenerator::kMaxSteps));
}

template <class B>
MString ParameterSignalGeneratorStepSequencerTypesT<B>::GetName(int32_t local) {
  return Numbered("Shape ", local + 1);
}

template <class B>
MString ParameterSignalGeneratorStepSequencerTypesT<B>::GetValueText(int32_t local) {
  if (local < 0 || local >= MSignalGenerator::kMaxSteps) return MString();
  return MString(MSignalGenerator::GetStepTypeName(this->object->Types[local]));
}

template <class B>
MString ParameterSignalGeneratorStepSequencerTypesT<B>::GetValueTextFrom01(int32_t, double v) {
  return MString(MSignalGenerator::GetStepTypeName(RoundHalfUp(kStepTypeScale * Clamp01(v))));
}

template <class B>
double ParameterSignalGeneratorStepSequencerTypesT<B>::ParseValueText(int32_t, const MString& text) {
  // The shown name reads back as its shape; a number is the shape's number.
  for (int32_t type = 0; type <= kStepTypeLast; ++type) {
    const MString name(MSignalGenerator::GetStepTypeName(type));
    // Equal lengths are required beside the comparison, so the beginning of a longer name does not
    // match it.
    if (name.GetLength() == text.GetLength() && MString::CompareRange(name, 0, text, 0, MString::kWholeLength) == 0)
      return double(type) / kStepTypeScale;
  }
  // Reached when no name matched. "5" gives 5 / 37, about 0.135, and a number above 37 is limited
  // to 1.
  return Clamp01(double(MString::ToInteger(text, 10)) / kStepTypeScale);
}

template <class B>
void ParameterSignalGeneratorStepSequencerTypesT<B>::ConnectEditor(MWrapperEditorServices& services, MObject* editor) {
  ReconnectEditorEvent(services.GetItemEvent(editor, MWrapperEditorServices::StepTypeChanged), this,
                       &ParameterSignalGeneratorStepSequencerTypesT::OnStepChanged);
}

template <class B>
void ParameterSignalGeneratorStepSequencerTypesT<B>::OnStepChanged(MOnItemParams<int32_t>& params) {
  this->NoteWrite();
  // Sends the value read back from the object, so the host receives the exact position of the
  // stored shape.
  if (params.item >= 0 && params.item < this->count)
    this->SendAutomationValueWithChange(params.item, GetValue(params.item));
}

// --- transformations ---------------------------------------------------------------

namespace {
// In the order of TransformationField below.
const char* const kTransformationNames[4] = {"Phase", "Skew", "Full skew", "Halve"};

double* TransformationField(MSignalGenerator& g, int32_t local) noexcept {
  switch (local) {
    case 0:
      return &g.Operations.Phase;
    case 1:
      return &g.Operations.Skew;
    case 2:
      return &g.Operations.FullSkew;
    case 3:
      return &g.Operations.Halve;
    default:
      return nullptr;
  }
}
}  // namespace

// All four run from -1 to 1, so a normalised 0.5 stores 0.
template <class B>
bool ParameterSignalGeneratorTransformationsT<B>::WriteValue(int32_t local, double v) {
  MSignalGenerator& g = *this->object;
  if (double* field = TransformationField(g, local)) StoreWhole(*field, Bipolar(v));
  MarkChanged(g);
  return true;
}

template <class B>
double ParameterSignalGeneratorTransformationsT<B>::GetValue(int32_t local) {
  const double* field = TransformationField(*this->object, local);
  return field != nullptr ? FromBipolar(LoadWhole(*field)) : 0.0;
}

// Indices from 4 on have no field and add no span.
template <class B>
int32_t ParameterSignalGeneratorTransformationsT<B>::GetValueSpans(MValueSpan* spans, int32_t room) {
  return FieldSpans(spans, room, this->count, [&](int32_t local) { return TransformationField(*this->object, local); });
}

template <class B>
void ParameterSignalGeneratorTransformationsT<B>::GetHeldByDocument(uint8_t* held) {
  HeldByMode<B>(*this->object, this->count, held, MSignalGenerator::kModeNormal);
}

template <class B>
MString ParameterSignalGeneratorTransformationsT<B>::GetName(int32_t local) {
  return local >= 0 && local < 4 ? MString(kTransformationNames[local]) : MString();
}

template <class B>
MString ParameterSignalGeneratorTransformationsT<B>::GetValueText(int32_t local) {
  const double* field = TransformationField(*this->object, local);
  return field != nullptr ? FormatPercents(*field) : MString();
}

template <class B>
MString ParameterSignalGeneratorTransformationsT<B>::GetValueTextFrom01(int32_t local, double v) {
  return local >= 0 && local < 4 ? FormatPercents(Bipolar(v)) : MString();
}

template <class B>
double ParameterSignalGeneratorTransformationsT<B>::ParseValueText(int32_t local, const MString& text) {
  return local >= 0 && local < 4 ? ParseBipolarPercent(text) : 0.0;
}

template <class B>
void ParameterSignalGeneratorTransformationsT<B>::ConnectEditor(MWrapperEditorServices& services, MObject* editor) {
  ReconnectEditorEvent(services.GetEditorEvent(editor, MWrapperEditorServices::TransformationsChanged), this,
                       &ParameterSignalGeneratorTransformationsT::SendValuesToHost);
  // The phase has an event of its own, whose handler sends just that value; the event above sends
  // the whole block.
  ReconnectEditorEvent(services.GetEditorEvent(editor, MWrapperEditorServices::PhaseChanged), this,
                       &ParameterSignalGeneratorTransformationsT::OnPhaseChanged);
}

template <class B>
void ParameterSignalGeneratorTransformationsT<B>::OnPhaseChanged(MOnNotifyParams&) {
  this->NoteWrite();
  // Relies on local 0 being the phase in TransformationField.
  this->SendAutomation(0);
}

// No value changes; the table is rebuilt and the change told.
template <class B>
bool ParameterSignalGeneratorTransformationsT<B>::RandomizeValues(double) {
  this->object->Recalculate();
  return true;
}

// --- shape harmonics -------------------------------------------------------------

template <class B>
bool ParameterSignalGeneratorShapeHarmonicsT<B>::WriteValue(int32_t local, double v) {
  MSignalGenerator& g = *this->object;
  // Levels and phases alternate: local 4 is the level of harmonic index 2 and local 5 its phase.
  const int32_t k = local / 2;
  // The sign of local is tested apart from k, because division truncates toward zero: -1 / 2 is 0
  // and would pass as the first harmonic.
  if (local >= 0 && k < kShapeHarmonics) {
    if (local % 2 == 0) {
      StoreWhole(g.Operations.Harmonic[k], SingleRounded(Bipolar(v)));
    } else {
      StoreWhole(g.Operations.HarmonicPhase[k], SingleRounded(v));
    }
  }
  MarkChanged(g);
  return true;
}

template <class B>
double ParameterSignalGeneratorShapeHarmonicsT<B>::GetValue(int32_t local) {
  const int32_t k = local / 2;
  if (local < 0 || k >= kShapeHarmonics) return 0.0;
  const MSignalGenerator& g = *this->object;
  // Levels are stored from -1 to 1 and need converting; phases are stored as the normalised value
  // itself.
  return local % 2 == 0 ? FromBipolar(LoadWhole(g.Operations.Harmonic[k])) : LoadWhole(g.Operations.HarmonicPhase[k]);
}

template <class B>
void ParameterSignalGeneratorShapeHarmonicsT<B>::GetValues(double* values) {
  const MSignalGenerator& g = *this->object;
  // Two values for each harmonic; whatever the block has beyond them is filled with 0 at the end.
  const int32_t n = std::min(this->count, 2 * kShapeHarmonics);
  for (int32_t local = 0; local < n; ++local) {
    const int32_t k = local / 2;
    values[local] =
        local % 2 == 0 ? FromBipolar(LoadWhole(g.Operations.Harmonic[k])) : LoadWhole(g.Operations.HarmonicPhase[k]);
  }
  for (int32_t local = n; local < this->count; ++local) values[local] = 0.0;
}

template <class B>
int32_t ParameterSignalGeneratorShapeHarmonicsT<B>::GetValueSpans(MValueSpan* spans, int32_t room) {
  // Both spans are needed, so too little room is refused before anything is written.
  if (room < 2) return -1;
  // Rounds up so that an odd count still covers its last level: five values are three levels and
  // two phases, and n is 3 for both spans.
  const int32_t n = std::min((this->count + 1) / 2, kShapeHarmonics);
  // The arrays are reported one after the other, not in the alternating order of the local
  // indices.
  spans[0] = MValueSpan{this->object->Operations.Harmonic, n, MValueSpan::PlainDouble};
  spans[1] = MValueSpan{this->object->Operations.HarmonicPhase, n, MValueSpan::PlainDouble};
  return 2;
}

template <class B>
void ParameterSignalGeneratorShapeHarmonicsT<B>::GetHeldByDocument(uint8_t* held) {
  HeldByMode<B>(*this->object, this->count, held, MSignalGenerator::kModeNormal);
}

// Local 5 is "Phase 3": the remainder picks the word and half the index, counted from 1, the
// number.
template <class B>
MString ParameterSignalGeneratorShapeHarmonicsT<B>::GetName(int32_t local) {
  return Numbered(local % 2 == 0 ? "Level " : "Phase ", local / 2 + 1);
}

template <class B>
MString ParameterSignalGeneratorShapeHarmonicsT<B>::GetValueText(int32_t local) {
  const int32_t k = local / 2;
  if (local < 0 || k >= kShapeHarmonics) return MString();
  const MSignalGenerator& g = *this->object;
  return FormatPercents(local % 2 == 0 ? g.Operations.Harmonic[k] : g.Operations.HarmonicPhase[k]);
}

// Rounded the way WriteValue stores it, so the preview and the later text agree.
template <class B>
MString ParameterSignalGeneratorShapeHarmonicsT<B>::GetValueTextFrom01(int32_t local, double v) {
  return FormatPercents(SingleRounded(local % 2 == 0 ? Bipolar(v) : v));
}

// The same text means different things: "50" gives 0.75 for a level and 0.5 for a phase.
template <class B>
double ParameterSignalGeneratorShapeHarmonicsT<B>::ParseValueText(int32_t local, const MString& text) {
  return local % 2 == 0 ? ParseBipolarPercent(text) : ParsePercent(text);
}

template <class B>
void ParameterSignalGeneratorShapeHarmonicsT<B>::ConnectEditor(MWrapperEditorServices& services, MObject* editor) {
  ReconnectEditorEvent(services.GetItemEvent(editor, MWrapperEditorServices::ShapeHarmonicLevelChanged), this,
                       &ParameterSignalGeneratorShapeHarmonicsT::OnLevelChanged);
  ReconnectEditorEvent(services.GetItemEvent(editor, MWrapperEditorServices::ShapeHarmonicPhaseChanged), this,
                       &ParameterSignalGeneratorShapeHarmonicsT::OnPhaseChanged);
}

template <class B>
void ParameterSignalGeneratorShapeHarmonicsT<B>::OnLevelChanged(MOnItemParams<int32_t>& params) {
  this->NoteWrite();
  // The event counts harmonics while the host counts values, so harmonic 2 is sent as local 4, and
  // its phase as local 5 in the handler below.
  if (params.item >= 0 && params.item < kShapeHarmonics) this->SendAutomation(2 * params.item);
}

template <class B>
void ParameterSignalGeneratorShapeHarmonicsT<B>::OnPhaseChanged(MOnItemParams<int32_t>& params) {
  this->NoteWrite();
  if (params.item >= 0 && params.item < kShapeHarmonics) this->SendAutomation(2 * params.item + 1);
}

// --- harmonics -----------------------------------------------------------------------

namespace {
struct HarmonicsSetting {
  // The display name; the flag after it says whether the setting runs from -1 to 1 (true) or from
  // 0 to 1.
  const char* name;
  bool bipolar;
};
// Rows follow the order of HarmonicsField. Writing and reading index this table as soon as that
// function returns a field, without a check of their own, so the two must stay equally long.
const HarmonicsSetting kHarmonicsSettings[10] = {
    {"Generator - Harmonicity", true},    {"Generator - Slope", true},
    {"Generator - Fullness", false},      {"Generator - Fundamental minimum", false},
    {"Generator - Sample ratio", false},  {"Post-processor - Sharpen", true},
    {"Post-processor - Noise", false},    {"Post-processor - Clean", false},
    {"Post-processor - Compress", false}, {"Post-processor - Harmonize", false},
};

// A switch, not a table of the ten addresses: the ramps read every
// harmonics value after each noted write, and building the table cost more
// than the read.
double* HarmonicsField(MSignalGenerator& g, int32_t local) noexcept {
  MSignalGenerator::CustomSample& h = g.Harmonics;
  switch (local) {
    case 0:
      return &h.Harmonicity;
    case 1:
      return &h.Slope;
    case 2:
      return &h.Fullness;
    case 3:
      return &h.FundamentalMinimum;
    case 4:
      return &h.SampleRatio;
    case 5:
      return &h.PostProcessSharpen;
    case 6:
      return &h.PostProcessNoise;
    case 7:
      return &h.PostProcessClean;
    case 8:
      return &h.PostProcessCompress;
    case 9:
      return &h.PostProcessHarmonize;
    default:
      return nullptr;
  }
}

// Harmonic level or phase k of a local index from 10 on.
float* HarmonicField(MSignalGenerator& g, int32_t local) noexcept {
  // Local 10 is the first magnitude and 137 the phase with index 63. These are floats, whereas the
  // ten settings are doubles, hence a function apart.
  if (local < 10 || local >= kHarmonicsBlock) return nullptr;
  const int32_t k = (local - 10) / 2;
  return (local - 10) % 2 == 0 ? &g.Harmonics.Magnitudes[k] : &g.Harmonics.Phases[k];
}
}  // namespace

template <class B>
bool ParameterSignalGeneratorHarmonicsT<B>::WriteValue(int32_t local, double v) {
  MSignalGenerator& g = *this->object;
  if (double* field = HarmonicsField(g, local)) {
    // The store precedes the marking below, so whoever sees the flags set also finds the new
    // setting.
    StoreWhole(*field, kHarmonicsSettings[local].bipolar ? Bipolar(v) : v);
    // A state's load sets the levels too: they are its own.
    MarkChanged(g, !MStateLoadScope::Active());
  } else {
    if (float* level = HarmonicField(g, local)) {
      // Makes an analysis under way publish nothing (see BeforeStateValues); its result would
      // otherwise replace the level stored next.
      g.NoteLevelWrite();
      StoreWhole(*level, float(v));
    }
    // A level written directly stands as it is, so an analysis still waiting is dropped instead of
    // overwriting it. A setting outside a state load, by contrast, asks for one.
    MarkChanged(g, false);
  }
  return true;
}

template <class B>
double ParameterSignalGeneratorHarmonicsT<B>::GetValue(int32_t local) {
  MSignalGenerator& g = *this->object;
  // The ten settings are tried first; the remaining indices fall through to the level and phase
  // arrays, whose values need no conversion.
  if (const double* field = HarmonicsField(g, local))
    return kHarmonicsSettings[local].bipolar ? FromBipolar(LoadWhole(*field)) : LoadWhole(*field);
  const float* level = HarmonicField(g, local);
  return level != nullptr ? double(LoadWhole(*level)) : 0.0;
}

template <class B>
void ParameterSignalGeneratorHarmonicsT<B>::GetValues(double* values) {
  MSignalGenerator& g = *this->object;
  const int32_t settings = std::min(this->count, 10);
  for (int32_t local = 0; local < settings; ++local) values[local] = GetValue(local);
  const int32_t n = std::min(this->count, kHarmonicsBlock);
  // Walks in pairs of a level and its phase. In a block of fewer than ten values n equals settings
  // and the loop does not run, so k cannot become negative.
  for (int32_t local = settings; local + 1 < n; local += 2) {
    const int32_t k = (local - 10) / 2;
    values[local] = double(LoadWhole(g.Harmonics.Magnitudes[k]));
    values[local + 1] = double(LoadWhole(g.Harmonics.Phases[k]));
  }
  for (int32_t local = n; local < this->count; ++local) values[local] = 0.0;
}

template <class B>
int32_t ParameterSignalGeneratorHarmonicsT<B>::GetValueSpans(MValueSpan* spans, int32_t room) {
  MSignalGenerator& g = *this->object;
  // Each setting takes a span of its own and the two arrays one each, so the full block of 138
  // values needs room for twelve.
  const int32_t k =
      FieldSpans(spans, room, std::min(this->count, 10), [&](int32_t local) { return HarmonicsField(g, local); });
  // Passes on a failure of the settings, then makes sure both array spans still fit.
  if (k < 0 || k + 2 > room) return -1;
  // The full block gives (128 + 1) / 2 = 64. A block with no more than the settings ends at 0
  // through the clamp, and its two array spans are then empty.
  const int32_t n = std::clamp((this->count - 10 + 1) / 2, 0, kHarmonicLevels);
  spans[k] = MValueSpan{g.Harmonics.Magnitudes, n, MValueSpan::PlainFloat};
  spans[k + 1] = MValueSpan{g.Harmonics.Phases, n, MValueSpan::PlainFloat};
  return k + 2;
}

// The state holds the levels (its document, or beside it): an analysis
// asked for is dropped, one under way publishes none. Under the lock an
// analysis publishes under, so that one publishing now has done so before
// the load reads the levels it compares with the state's.
template <class B>
void ParameterSignalGeneratorHarmonicsT<B>::BeforeStateValues() {
  MSignalGenerator& g = *this->object;
  MShapeLockGuard guard(g.LockTarget);
  g.AnalysisPending.store(false, std::memory_order_release);
  g.NoteLevelWrite();
}

template <class B>
void ParameterSignalGeneratorHarmonicsT<B>::AfterStateValues() {
  // Repeats both steps once the values are in, so an analysis asked for or begun during the load
  // does not replace the loaded levels.
  MSignalGenerator& g = *this->object;
  g.AnalysisPending.store(false, std::memory_order_release);
  g.NoteLevelWrite();
}

// With three harmonics counted, the limit is 10 + 6, so locals 0 to 15 are held. The clamp keeps
// an odd count within the arrays and away from the negative value that means no limit.
template <class B>
void ParameterSignalGeneratorHarmonicsT<B>::GetHeldByDocument(uint8_t* held) {
  const MSignalGenerator& g = *this->object;
  // The ten settings, then a level and a phase for each harmonic counted.
  HeldByMode<B>(g, this->count, held, MSignalGenerator::kModeHarmonics,
                10 + 2 * std::clamp(g.Harmonics.Count, 0, kHarmonicLevels));
}

template <class B>
MString ParameterSignalGeneratorHarmonicsT<B>::GetName(int32_t local) {
  if (local >= 0 && local < 10) return MString(kHarmonicsSettings[local].name);
  // Locals 0 to 9 have returned above, so the first half of this test catches negative indices
  // only.
  if (local < 10 || local >= kHarmonicsBlock) return MString();
  return Numbered((local - 10) % 2 == 0 ? "Harmonics - Level " : "Harmonics - Phase ", (local - 10) / 2 + 1);
}

template <class B>
MString ParameterSignalGeneratorHarmonicsT<B>::GetValueText(int32_t local) {
  MSignalGenerator& g = *this->object;
  if (const double* field = HarmonicsField(g, local)) return FormatPercents(*field);
  const float* level = HarmonicField(g, local);
  return level != nullptr ? FormatPercents(double(*level)) : MString();
}

template <class B>
MString ParameterSignalGeneratorHarmonicsT<B>::GetValueTextFrom01(int32_t local, double v) {
  // Previews a setting with the same choice of scale as the write; the levels below pass through
  // float, as they are stored.
  if (local >= 0 && local < 10) return FormatPercents(kHarmonicsSettings[local].bipolar ? Bipolar(v) : v);
  if (local < 10 || local >= kHarmonicsBlock) return MString();
  return FormatPercents(double(float(v)));
}

template <class B>
double ParameterSignalGeneratorHarmonicsT<B>::ParseValueText(int32_t local, const MString& text) {
  // For a setting around zero "0" gives 0.5, the middle; for the others it gives 0.
  if (local >= 0 && local < 10 && kHarmonicsSettings[local].bipolar) return ParseBipolarPercent(text);
  if (local < 0 || local >= kHarmonicsBlock) return 0.0;
  return ParsePercent(text);
}

template <class B>
void ParameterSignalGeneratorHarmonicsT<B>::ConnectEditor(MWrapperEditorServices& services, MObject* editor) {
  ReconnectEditorEvent(services.GetEditorEvent(editor, MWrapperEditorServices::HarmonicsGeneratorChanged), this,
                       &ParameterSignalGeneratorHarmonicsT::OnGeneratorChanged);
  ReconnectEditorEvent(services.GetItemEvent(editor, MWrapperEditorServices::HarmonicLevelChanged), this,
                       &ParameterSignalGeneratorHarmonicsT::OnLevelChanged);
  ReconnectEditorEvent(services.GetItemEvent(editor, MWrapperEditorServices::HarmonicPhaseChanged), this,
                       &ParameterSignalGeneratorHarmonicsT::OnPhaseChanged);
}

template <class B>
void ParameterSignalGeneratorHarmonicsT<B>::OnGeneratorChanged(MOnNotifyParams&) {
  this->NoteWrite();
  // Only the ten settings go out here; levels and phases have item events of their own.
  for (int32_t local = 0; local < 10; ++local) this->SendAutomation(local);
}

template <class B>
void ParameterSignalGeneratorHarmonicsT<B>::OnLevelChanged(MOnItemParams<int32_t>& params) {
  this->NoteWrite();
  // Skips the ten settings: harmonic 0 has its level at local 10 and its phase at local 11.
  if (params.item >= 0 && params.item < kHarmonicLevels) this->SendAutomation(10 + 2 * params.item);
}

template <class B>
void ParameterSignalGeneratorHarmonicsT<B>::OnPhaseChanged(MOnItemParams<int32_t>& params) {
  this->NoteWrite();
  if (params.item >= 0 && params.item < kHarmonicLevels) this->SendAutomation(11 + 2 * params.item);
}

// GUI thread: the analysis allocates.
template <class B>
bool ParameterSignalGeneratorHarmonicsT<B>::RandomizeValues(double amount) {
  MSignalGenerator& g = *this->object;
  // The order matters: the analysis has to see the settings just changed, and the table is
  // recalculated last.
  RandomizeSignalGeneratorHarmonics(g, amount);
  g.AnalyzeCustomSample();
  g.Recalculate();
  return true;
}

void RandomizeSignalGeneratorHarmonics(MSignalGenerator& generator, double amount) {
  MSignalGenerator::CustomSample& h = generator.Harmonics;
  // A full amount ignores the present values altogether; anything less, an amount that is not a
  // number included, moves on from them.
  if (amount >= 1.0) {
    // Fresh values, drawn in this order.
    h.Harmonicity = 2.0 * std::sqrt(Draw()) - 1.0;
    // Squaring leans the slope toward the negative side, where a draw of 0.5 gives -0.5. The root
    // used for the harmonicity leans the other way: there a draw of 0.25 already reaches 0.
    const double slope = Draw();
    h.Slope = 2.0 * slope * slope - 1.0;
    h.Fullness = Draw();
    h.FundamentalMinimum = std::sqrt(Draw());
    // Only this branch changes the seed.
    h.Seed = MRandom::NewSeed();
    // Each post-process step is off half of the time.
    auto half = []() { return Draw() > 0.5 ? 0.0 : Draw(); };
    h.PostProcessSharpen = 2.0 * half() - 1.0;
    // half takes one draw when it gives 0 and two otherwise, so the number of draws varies, and
    // reordering these lines changes what a given random sequence produces.
    h.PostProcessNoise = half();
    h.PostProcessClean = half();
    h.PostProcessCompress = half();
    h.PostProcessHarmonize = half();
    h.SampleRatio = half();
    return;
  }
  // Jitter by a signed draw times the amount; the seed stays.
  const double a = amount > 0.0 ? amount : 0.0;
  // The factor a is 0 for a negative amount or one that is not a number; the values are then
  // merely limited to their ranges.
  auto jitter = [a](double& value, double lo, double hi) {
    // A raw 32767 gives exactly 1 and a raw 0 just above -1. With amount 0.2 the largest draw
    // takes a fullness of 0.9 to 1.1, which the clamp brings back to 1.
    const double signedDraw = (double(MRandom::Next()) - 16383.0) / 16384.0;
    value = std::clamp(value + signedDraw * a, lo, hi);
  };
  // The bounds are those of the stored field. A setting from -1 to 1 spans twice the width, so the
  // same amount moves it half as far in proportion.
  jitter(h.Harmonicity, -1.0, 1.0);
  jitter(h.Slope, -1.0, 1.0);
  jitter(h.Fullness, 0.0, 1.0);
  jitter(h.FundamentalMinimum, 0.0, 1.0);
  jitter(h.PostProcessSharpen, -1.0, 1.0);
  jitter(h.PostProcessNoise, 0.0, 1.0);
  jitter(h.PostProcessClean, 0.0, 1.0);
  jitter(h.PostProcessCompress, 0.0, 1.0);
  jitter(h.PostProcessHarmonize, 0.0, 1.0);
  jitter(h.SampleRatio, 0.0, 1.0);
}

// --- ADSR ----------------------------------------------------------------------------

namespace {
// The eleventh name is for the value without a field in the envelope; GetName uses it for every
// index outside 0 to 9.
const char* const kADSRNames[11] = {"Delay",     "Attack",       "Hold",        "Decay",         "Release", "Sustain",
                                    "Smoothing", "Attack shape", "Decay shape", "Release shape", "Reserved"};

double* ADSRField(MADSR& e, int32_t local) noexcept {
  // The order fixes the meaning of the local indices; the names above and KindOf below depend on
  // it.
  double* const fields[10] = {&e.Delay,   &e.Attack,    &e.Hold,        &e.Decay,      &e.Release,
                              &e.Sustain, &e.Smoothing, &e.AttackShape, &e.DecayShape, &e.ReleaseShape};
  return local >= 0 && local < 10 ? fields[local] : nullptr;
}

// Times: 0 to 10 s on a fourth-power law; below 0 reads as 0.
double TimeToUnit(double seconds) noexcept {
  const double u = seconds / MADSR::kMaximumTime;
  // The test keeps a negative time away from pow, which would return not a number for it, and
  // turns a value that is not a number into 0.
  return u > 0.0 ? std::pow(u, 0.25) : 0.0;
}
// Inverse of TimeToUnit: 0.5 gives 10 * 0.0625 = 0.625 s, so half the range covers only the
// shortest times.
double TimeFromUnit(double v) noexcept { return MADSR::kMaximumTime * ((v * v) * (v * v)); }

// The scale law of a value. Conversion, text and parsing all choose by it, so a new field needs
// its place in KindOf as well as in ADSRField.
enum class ADSRKind { Time, Unit, Shape, Reserved };
ADSRKind KindOf(int32_t local) noexcept {
  if (local >= 0 && local <= 4) return ADSRKind::Time;
  if (local == 5 || local == 6) return ADSRKind::Unit;
  if (local >= 7 && local <= 9) return ADSRKind::Shape;
  return ADSRKind::Reserved;
}

double ADSRFromUnit(int32_t local, double v) noexcept {
  switch (KindOf(local)) {
    case ADSRKind::Time:
      return TimeFromUnit(v);
    case ADSRKind::Shape:
      return Bipolar(v);
    // Levels from 0 to 1 and the reserved value are kept unchanged.
    default:
      return v;
  }
}

MString ADSRText(int32_t local, double x) {
  switch (KindOf(local)) {
    case ADSRKind::Time:
      // x is the stored value, so a time arrives here in seconds.
      return FormatTimeMS(x);
    case ADSRKind::Reserved:
      return DoubleToString(x, 6);
    default:
      return FormatPercents(x);
  }
}
}  // namespace

template <class B>
bool ParameterADSRT<B>::WriteValue(int32_t local, double v) {
  double* field = ADSRField(*this->object, local);
  // The reserved value lives in the wrapper, not in the envelope. Nothing there changes, so there
  // is no recalculation and the result is false; any index outside the fields lands here too.
  if (field == nullptr) {
    StoreWhole(reserved, v);
    return false;
  }
  StoreWhole(*field, ADSRFromUnit(local, v));
  // Runs for every single write, whereas the generator wrappers only set a flag.
  this->object->Recalculate();
  return true;
}

template <class B>
double ParameterADSRT<B>::GetValue(int32_t local) {
  const double* field = ADSRField(*this->object, local);
  // Mirrors WriteValue: whatever index has no envelope field reads the wrapper's own value.
  if (field == nullptr) return LoadWhole(reserved);
  switch (KindOf(local)) {
    case ADSRKind::Time:
      return TimeToUnit(LoadWhole(*field));
    case ADSRKind::Shape:
      return FromBipolar(LoadWhole(*field));
    default:
      return LoadWhole(*field);
  }
}

template <class B>
int32_t ParameterADSRT<B>::GetValueSpans(MValueSpan* spans, int32_t room) {
  const int32_t k = FieldSpans(spans, room, std::min(this->count, 10),
                               [&](int32_t local) { return ADSRField(*this->object, local); });
  // The ten fields may have used up the room. The reserved value needs one more, so the full block
  // takes eleven spans and room for ten is refused.
  if (k < 0 || k == room) return -1;
  spans[k] = MValueSpan{&reserved, 1, MValueSpan::PlainDouble};
  return k + 1;
}

template <class B>
MString ParameterADSRT<B>::GetName(int32_t local) {
  return MString(kADSRNames[local >= 0 && local < 10 ? local : 10]);
}

template <class B>
MString ParameterADSRT<B>::GetValueText(int32_t local) {
  const double* field = ADSRField(*this->object, local);
  return ADSRText(local, field != nullptr ? *field : reserved);
}

template <class B>
MString ParameterADSRT<B>::GetValueTextFrom01(int32_t local, double v) {
  return ADSRText(local, ADSRFromUnit(local, v));
}

// Times are typed in milliseconds.
template <class B>
double ParameterADSRT<B>::ParseValueText(int32_t local, const MString& text) {
  const double d = MString::ToDouble(text);
  switch (KindOf(local)) {
    case ADSRKind::Time:
      // "625" is 0.625 s and returns 0.5.
      return TimeToUnit(d * 0.001);
    case ADSRKind::Unit:
      return d * 0.01;
    case ADSRKind::Shape:
      return (d * 0.01 + 1.0) / 2.0;
    default:
      return d;
  }
}

template <class B>
void ParameterADSRT<B>::ConnectEditor(MWrapperEditorServices& services, MObject* editor) {
  ReconnectEditorEvent(services.GetEditorEvent(editor, MWrapperEditorServices::EditorChanged), this,
                       &ParameterADSRT::SendValuesToHost);
}

template <class B>
void ParameterADSRT<B>::RefreshEditor() {
  MWrapperEditorServices* services = Services();
  MObject* editor = this->GetEditor();
  // Does nothing while no editor is open or no services are installed.
  if (services != nullptr && editor != nullptr) services->RefreshEditor(editor);
}

// The same spread whatever the amount; the delay is kept.
template <class B>
bool ParameterADSRT<B>::RandomizeValues(double) {
  MADSR& e = *this->object;
  // Squaring favours small values: a draw of 0.5 gives 0.25.
  auto square = [] {
    const double u = Draw();
    return u * u;
  };
  // Fields are set in their own units, here seconds: the attack stays within 0.1 s, the hold
  // within 0.01 s, and only the release can use the whole 10 s.
  e.Attack = 0.1 * square();
  e.Hold = 0.01 * square();
  e.Decay = 0.1 * square();
  e.Release = 10.0 * square();
  e.Sustain = Draw();
  e.Smoothing = square();
  // The magnitude leans toward 0 and a coin picks the sign, so curves bend either way but are
  // mostly slight.
  for (double* shape : {&e.AttackShape, &e.DecayShape, &e.ReleaseShape}) {
    const double magnitude = square();
    *shape = MRandom::NextCoin() ? -magnitude : magnitude;
  }
  // One recalculation for the whole set, after the last field is written.
  e.Recalculate();
  return true;
}

// The member definitions are in this source file, so a wrapper over a base not listed here has no
// code to link against. The harmonics wrapper is listed for ParameterSGBase only.
template class ParameterSignalGeneratorT<ParameterSGBase>;
template class ParameterSignalGeneratorStepSequencerT<ParameterSGBase>;
template class ParameterSignalGeneratorStepSequencerTypesT<ParameterSGBase>;
template class ParameterSignalGeneratorTransformationsT<ParameterSGBase>;
template class ParameterSignalGeneratorShapeHarmonicsT<ParameterSGBase>;
template class ParameterSignalGeneratorHarmonicsT<ParameterSGBase>;
template class ParameterSignalGeneratorT<ParameterSGBaseCustom>;
template class ParameterSignalGeneratorStepSequencerT<ParameterSGBaseCustom>;
template class ParameterSignalGeneratorStepSequencerTypesT<ParameterSGBaseCustom>;
template class ParameterSignalGeneratorTransformationsT<ParameterSGBaseCustom>;
template class ParameterADSRT<ParameterADSRBase>;
template class ParameterADSRT<ParameterADSRBaseCustom>;
