// The signal generator's settings element: only the current mode's
// settings are written and read; the other mode's stay in memory.

#include "foundation/MEnumNameHash.h"
#include "foundation/MException.h"
#include "foundation/threads/MRelaxedAtomic.h"
#include "shapes/generator/MSignalGenerator.h"
#include "shapes/generator/StoreArrayElements.h"
#include "streams/MHexaStream.h"
#include "streams/MMemoryStream.h"
#include "streams/MZLibStream.h"
#include "streams/xml/MXMLItem.h"
#include "streams/xml/MXMLText.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

// Moves a signal generator's settings into and out of an XML element, and keeps a record that
// tells later whether a generator still holds the same values. Save and LoadSettings mirror each
// other: numbers become attributes, envelopes go through a store context, and the custom period
// and harmonic levels become hex text blocks of raw floats, which is why the byte order is
// asserted here. A value that one side leaves out must have a matching default on the other side.
// Load adds a single rebuild after the settings are in. LoadRecord::Take copies the settings, and
// Matches takes a second copy and compares the two.
static_assert(std::endian::native == std::endian::little, "binary blocks hold little-endian floats");

namespace {

constexpr int32_t kBestQuality = 100;
constexpr double kNonZero = 1e-50;

MString Name(const char* text) { return MString(text); }
// The added harmonics' attributes, of 2 to 8 times the frequency.
const char* const kHarmonicNames[] = {"Harmonic2", "Harmonic3", "Harmonic4", "Harmonic5",
                                      "Harmonic6", "Harmonic7", "Harmonic8"};
const char* const kHarmonicPhaseNames[] = {"HarmonicPhase2", "HarmonicPhase3", "HarmonicPhase4", "HarmonicPhase5",
                                           "HarmonicPhase6", "HarmonicPhase7", "HarmonicPhase8"};
static_assert(std::size(kHarmonicNames) == MSignalGenerator::kAddedHarmonicCount);
static_assert(std::size(kHarmonicPhaseNames) == MSignalGenerator::kAddedHarmonicCount);

// --- writing ---

void SetNonZero(MXMLItem& item, const MString& name, double value) {
  // A value of zero is stored as no attribute at all, which RealOrZero reads back as 0. The
  // removal matters because the element may come from an earlier save: without it the old number
  // would return on the next load. A NaN fails the comparison and is removed too.
  if (std::fabs(value) >= kNonZero)
    item.SetDoubleAttribute(name, value);
  else
    item.RemoveAttribute(name);
}

void SetFlag(MXMLItem& item, const char* name, uint8_t flag) {
  // The flag is written as its own number, so a flag of 2 is saved as 2, while FlagOr reads any
  // such value back as 1.
  if (flag != 0)
    item.SetIntAttribute(Name(name), flag);
  else
    item.RemoveAttribute(Name(name));
}

void WriteFloatBlock(MXMLItem& item, const float* values, int32_t count) {
  // Four bytes per float. A negative count is treated as 0, so the size passed on is never
  // negative.
  item.WriteHexValue(reinterpret_cast<const uint8_t*>(values), 4 * std::max(count, 0), true);
}

// The same for values that automation writes while the block is saved.
void WriteAutomatedFloatBlock(MXMLItem& item, const float* values, int32_t count) {
  std::vector<float> copy(size_t(std::max(count, 0)));
  // Each value is read whole into a private copy, because the writer below walks plain bytes that
  // automation could change under it. The copy is not a snapshot of one instant: neighbouring
  // values may come from before and after a change.
  for (size_t i = 0; i < copy.size(); ++i) copy[i] = LoadWhole(values[i]);
  WriteFloatBlock(item, copy.data(), count);
}

void SaveEnvelope(MXMLItem& child, MEnvelope& envelope) {
  // The first argument gives the direction: 1 writes the envelope into the element, and
  // LoadEnvelope passes 0 to read it with the same Store call.
  MXMLStoreContext context(1, &child);
  envelope.Store(context);
}

// --- reading ---

bool ReadReal(MXMLItem& item, const MString& name, double& value) {
  // HasAttribute also selects the attribute that the GetAttribute call without a name returns, so
  // no other lookup on this item may come between them. When the attribute is missing, value is
  // left untouched, and a caller that passes a setting directly keeps what it had.
  if (!item.HasAttribute(name)) return false;
  value = MString::ToDouble(item.GetAttribute());
  return true;
}
double RealOrZero(MXMLItem& item, const MString& name) {
  double value = 0.0;
  ReadReal(item, name, value);
  return value;
}
bool ReadInteger(MXMLItem& item, const char* name, int64_t& value) {
  if (!item.HasAttribute(Name(name))) return false;
  value = MString::ToInteger(item.GetAttribute(), 10);
  return true;
}
uint8_t FlagOr(MXMLItem& item, const char* name, uint8_t missing) {
  int64_t value = 0;
  // The caller's default has to agree with what Save leaves out: StepBaseLowest is omitted when
  // set and so passes 1, the transform flags are omitted when clear and pass 0.
  if (!ReadInteger(item, name, value)) return missing;
  return uint8_t(value) != 0 ? 1 : 0;
}

void LoadEnvelope(MXMLItem& parent, const char* name, MEnvelope& envelope) {
  // Without the sub-element the envelope stays as it was; it is not reset.
  if (!parent.HasSubItem(Name(name))) return;
  MXMLStoreContext context(0, parent.GetSubItem());
  envelope.Store(context);
}

// Decodes a compressed block of count floats from the element's text. A
// block that holds more keeps its first count values; fewer throws "Value
// doesn't have correct format.", a damaged stream the inflater's error.
// Values that are not numbers load as 0. Nothing is written on failure.
void ReadFloatBlock(const MXMLItem& item, float* values, int32_t count) {
  // A count of 0 returns before the text is looked at, so an empty list of levels needs no valid
  // block.
  if (count < 1) return;
  const std::u16string text = MXMLText::ToU16(item.value);
  std::vector<uint8_t> raw(text.size());
  // Characters outside ASCII become '?' and are not cut to their low byte, which could pass for a
  // digit: U+0130 would turn into 0x30, the character '0'.
  for (size_t i = 0; i < text.size(); ++i) raw[i] = text[i] < 128 ? uint8_t(text[i]) : uint8_t('?');
  MMemoryStream digits;
  if (!raw.empty()) digits.Write(raw.data(), int32_t(raw.size()));
  // Writing left the position at the end; the decoder has to start from the first digit.
  digits.Seek(0, MStream::kFromBeginning);
  // The streams form a chain: zlib pulls bytes from hex, which pulls digits from the memory
  // stream. Each holds a pointer to the one before, so the order of declaration matters: they are
  // destroyed in reverse, the source last.
  MHexaStream hex(&digits);
  MZLibStream zlib;
  zlib.Open(&hex, false, kBestQuality);
  const int32_t size = 4 * count;
  // Decoding goes into a block of its own, so that an error halfway leaves the caller's values
  // whole.
  std::vector<float> block(static_cast<size_t>(count));
  uint8_t* bytes = reinterpret_cast<uint8_t*>(block.data());
  int32_t got = 0;
  // One Read may deliver less than was asked for, so the loop goes on from where it got to. For 3
  // floats size is 12: reads of 8 and then 4 bytes complete it, while 8 and then 0 end the loop
  // short and lead to the exception.
  while (got < size) {
    const int32_t n = zlib.Read(bytes + got, size - got);
    if (n <= 0) break;
    got += n;
  }
  if (got < size) throw MException(MString(), MString("Value doesn't have correct format."), 0);
  for (int32_t i = 0; i < count; ++i) values[i] = std::isfinite(block[size_t(i)]) ? block[size_t(i)] : 0.0f;
}

}  // namespace

bool MSignalGenerator::Save(MXMLItem& element) {
  // Keeps the name lookup inside the range of modes. The branches below test Mode itself.
  const int32_t mode = std::clamp(Mode, kModeNormal, kModeHarmonics);
  element.SetAttribute(Name("Mode"), MEnumNames<MSignalGeneratorMode>::GetName(MSignalGeneratorMode(mode)));

  if (Mode == kModeNormal) {
    element.SetDoubleAttribute(Name("value"), LoadWhole(ShapePosition));
    element.SetDoubleAttribute(Name("Smoothness"), LoadWhole(Smoothness));
    element.SetDoubleAttribute(Name("EnvelopeDepth"), LoadWhole(EnvelopeDepth));

    MXMLItem* envelope = element.GetOrAddSubItem(Name("Envelope"));
    // The element may hold an earlier save; its old children are dropped so that they do not mix
    // with the ones written now.
    envelope->DeleteSubItems();
    SaveEnvelope(*envelope, Envelope);

    MXMLItem* step = element.GetOrAddSubItem(Name("Step"));
    step->DeleteSubItems();
    // The lists are limited to the arrays, while the attribute below keeps the count as it stands;
    // a load limits it in its turn.
    const int32_t steps = std::clamp(StepItemCount, 0, kMaxSteps);
    step->SetIntAttribute(Name("StepItemCount"), StepItemCount);
    step->SetDoubleAttribute(Name("StepDepth"), LoadWhole(StepDepth));
    // Set is the default and is stored as a missing attribute; only a clear flag is written, as 0.
    if (StepBaseLowest != 0)
      step->RemoveAttribute(Name("StepBaseLowest"));
    else
      step->SetIntAttribute(Name("StepBaseLowest"), 0);
    MXMLStoreContext stepContext(1, step);
    StoreFloatArrayElements(stepContext, Item, steps, Name("Item"), 0);
    StoreIntArrayElements(stepContext, Types, steps, Name("Types"), 0, 0);

    // The presence of this element is itself the switch: LoadSettings sets CustomSampleEnabled
    // from it, and no separate flag is written.
    if (CustomSampleEnabled != 0) {
      MXMLItem* custom = element.GetOrAddSubItem(Name("CustomSample"));
      custom->SetDoubleAttribute(Name("Depth"), LoadWhole(Depth));
      WriteFloatBlock(*custom, customTable_, kTableLength);
    } else if (element.HasSubItem(Name("CustomSample"))) {
      // A block left from an earlier save would switch the layer on again
      // when the element is loaded.
      MXMLItem::Delete(element.GetSubItem());
    }

    MXMLItem* operations = element.GetOrAddSubItem(Name("Operations"));
    const Transformations& op = Operations;
    SetNonZero(*operations, Name("Phase"), LoadWhole(op.Phase));
    SetNonZero(*operations, Name("Skew"), LoadWhole(op.Skew));
    SetNonZero(*operations, Name("FullSkew"), LoadWhole(op.FullSkew));
    SetNonZero(*operations, Name("Halve"), LoadWhole(op.Halve));
    // n is the multiple of the frequency, and the arrays start at the second harmonic: n = 2 uses
    // index 0 and n = 8 index 6, the last of the seven.
    for (int32_t n = 2; n <= 8; ++n) {
      SetNonZero(*operations, Name(kHarmonicNames[n - 2]), LoadWhole(op.Harmonic[n - 2]));
      SetNonZero(*operations, Name(kHarmonicPhaseNames[n - 2]), LoadWhole(op.HarmonicPhase[n - 2]));
    }
    SetFlag(*operations, "TransformEnable", op.TransformEnable);
    SetFlag(*operations, "AmplitudeTransformEnable", op.AmplitudeTransformEnable);
    SaveEnvelope(*operations->GetOrAddSubItem(Name("Transform")), Operations.Transform);
    SaveEnvelope(*operations->GetOrAddSubItem(Name("AmplitudeTransform")), Operations.AmplitudeTransform);
  } else if (Mode == kModeHarmonics) {
    const CustomSample& h = Harmonics;
    MXMLItem* harmonics = element.GetOrAddSubItem(Name("Harmonics"));
    // Bounds what is read from the level arrays. Load derives the length of both blocks from Count
    // limited the same way, so the blocks and the attribute have to agree.
    const int32_t m = std::clamp(h.Count, 0, kHarmonicCount);
    harmonics->SetIntAttribute(Name("Count"), h.Count);
    // Each list gets a child of its own, because a block is the text of its element.
    WriteAutomatedFloatBlock(*harmonics->GetOrAddSubItem(Name("Magnitudes")), h.Magnitudes, m);
    WriteAutomatedFloatBlock(*harmonics->GetOrAddSubItem(Name("Phases")), h.Phases, m);
    harmonics->SetDoubleAttribute(Name("Harmonicity"), LoadWhole(h.Harmonicity));
    harmonics->SetDoubleAttribute(Name("Slope"), LoadWhole(h.Slope));
    harmonics->SetDoubleAttribute(Name("Fullness"), LoadWhole(h.Fullness));
    harmonics->SetDoubleAttribute(Name("FundamentalMinimum"), LoadWhole(h.FundamentalMinimum));
    harmonics->SetAttribute(Name("Seed"), UnsignedToString(h.Seed));
    harmonics->SetDoubleAttribute(Name("SampleRatio"), LoadWhole(h.SampleRatio));
    harmonics->SetDoubleAttribute(Name("SamplePosition"), LoadWhole(h.SamplePosition));
    harmonics->SetAttribute(Name("SampleFilePath"), h.SampleFilePath);
    SetNonZero(*harmonics, Name("PostProcess.Sharpen"), LoadWhole(h.PostProcessSharpen));
    SetNonZero(*harmonics, Name("PostProcess.Noise"), LoadWhole(h.PostProcessNoise));
    SetNonZero(*harmonics, Name("PostProcess.Clean"), LoadWhole(h.PostProcessClean));
    SetNonZero(*harmonics, Name("PostProcess.Compress"), LoadWhole(h.PostProcessCompress));
    SetNonZero(*harmonics, Name("PostProcess.Harmonize"), LoadWhole(h.PostProcessHarmonize));
  }

  MXMLStoreContext root(1, &element);
  // The same function writes the index here and reads it in LoadSettings, depending on the
  // context, so it is given a variable and not the manager's value directly.
  int32_t presetIndex = PresetManager.GetCurrentPreset();
  StoreCurrentPresetIndex(root, presetIndex);
  return true;
}

void MSignalGenerator::Load(MXMLItem& element) {
  LoadSettings(element);
  Recalculate();
}

// Only fills in the settings; the table still has to be rebuilt by the caller, as Load does. An
// exception from a float block passes through, so what follows it, the rebuild included, is not
// reached.
void MSignalGenerator::LoadSettings(MXMLItem& element) {
  Mode = int32_t(MEnumNames<MSignalGeneratorMode>::ParseName(element.GetAttributeOrDefault(Name("Mode"), MString())));

  if (Mode == kModeNormal) {
    // Read into a local first, so that an out-of-range value never reaches the setting: 1.7
    // becomes 1 and -0.2 becomes 0. A NaN fails the comparison and gives 0 as well. A missing
    // attribute keeps the present smoothness.
    double smoothness = 0.0;
    if (ReadReal(element, Name("Smoothness"), smoothness))
      Smoothness = smoothness >= 0.0 ? std::min(smoothness, 1.0) : 0.0;
    if (ReadReal(element, Name("value"), ShapePosition)) {
      // What a rebuild here would leave in the settings; the load's own
      // rebuild comes once, at its end.
      ClampShapePosition();
      // CustomSampleEnabled is still the value from before this load. It matters when the
      // CustomSample element below has no Depth: a layer that was off then starts from 0 and not
      // from a leftover depth.
      if (CustomSampleEnabled == 0) Depth = 0.0;
    }
    // Unlike Smoothness and value, a missing depth resets to 0.
    EnvelopeDepth = RealOrZero(element, Name("EnvelopeDepth"));
    LoadEnvelope(element, "Envelope", Envelope);

    if (element.HasSubItem(Name("Step"))) {
      MXMLItem& step = *element.GetSubItem();
      int64_t count = 0;
      // Counts beyond the step arrays are limited to them.
      if (ReadInteger(step, "StepItemCount", count)) StepItemCount = int32_t(std::clamp<int64_t>(count, 0, kMaxSteps));
      ReadReal(step, Name("StepDepth"), StepDepth);
      StepBaseLowest = FlagOr(step, "StepBaseLowest", 1);
      // Limited once more, because a missing StepItemCount leaves the member as it was before the
      // load.
      const int32_t steps = std::clamp(StepItemCount, 0, kMaxSteps);
      MXMLStoreContext stepContext(0, &step);
      StoreFloatArrayElements(stepContext, Item, steps, Name("Item"), 0);
      StoreIntArrayElements(stepContext, Types, steps, Name("Types"), 0, 0);
    }

    if (element.HasSubItem(Name("CustomSample"))) {
      MXMLItem& custom = *element.GetSubItem();
      CustomSampleEnabled = 1;
      ReadReal(custom, Name("Depth"), Depth);
      ReadFloatBlock(custom, customTable_, kTableLength);
    } else {
      CustomSampleEnabled = 0;
      Depth = 0.0;
    }

    // An empty element stands in for a missing Operations, so the reads below need no second path:
    // the numbers and flags fall back to 0, while the envelopes keep their state.
    MXMLItem none{MString()};
    MXMLItem& operations = element.HasSubItem(Name("Operations")) ? *element.GetSubItem() : none;
    Transformations& op = Operations;
    op.Phase = RealOrZero(operations, Name("Phase"));
    op.Skew = RealOrZero(operations, Name("Skew"));
    op.FullSkew = RealOrZero(operations, Name("FullSkew"));
    op.Halve = RealOrZero(operations, Name("Halve"));
    for (int32_t n = 2; n <= 8; ++n) {
      op.Harmonic[n - 2] = RealOrZero(operations, Name(kHarmonicNames[n - 2]));
      op.HarmonicPhase[n - 2] = RealOrZero(operations, Name(kHarmonicPhaseNames[n - 2]));
    }
    op.TransformEnable = FlagOr(operations, "TransformEnable", 0);
    op.AmplitudeTransformEnable = FlagOr(operations, "AmplitudeTransformEnable", 0);
    LoadEnvelope(operations, "Transform", op.Transform);
    LoadEnvelope(operations, "AmplitudeTransform", op.AmplitudeTransform);
  } else if (Mode == kModeHarmonics) {
    CustomSample& h = Harmonics;
    MXMLItem none{MString()};
    MXMLItem& harmonics = element.HasSubItem(Name("Harmonics")) ? *element.GetSubItem() : none;
    int64_t count = 0;
    // Counts beyond the harmonic arrays are limited to them.
    if (ReadInteger(harmonics, "Count", count)) h.Count = int32_t(std::clamp<int64_t>(count, 0, kHarmonicCount));
    const int32_t m = std::clamp(h.Count, 0, kHarmonicCount);
    // Noted before the levels change, so that a worker's analysis asked for earlier finds
    // LevelWrites moved on when it publishes and drops its own levels in favour of the loaded
    // ones.
    NoteLevelWrite();
    if (harmonics.HasSubItem(Name("Magnitudes"))) {
      ReadFloatBlock(*harmonics.GetSubItem(), h.Magnitudes, m);
      // Magnitudes without Phases is read from an element with no text: that throws when m is 1 or
      // more, and does nothing when m is 0.
      ReadFloatBlock(harmonics.HasSubItem(Name("Phases")) ? *harmonics.GetSubItem() : none, h.Phases, m);
    } else {
      // Without a Magnitudes block the levels are read as lists of elements named X and Y, a form
      // that Save does not write.
      MXMLStoreContext lists(0, &harmonics);
      StoreFloatArrayElements(lists, h.Magnitudes, m, Name("X"), 0);
      StoreFloatArrayElements(lists, h.Phases, m, Name("Y"), 0);
    }
    ReadReal(harmonics, Name("Harmonicity"), h.Harmonicity);
    ReadReal(harmonics, Name("Slope"), h.Slope);
    ReadReal(harmonics, Name("Fullness"), h.Fullness);
    ReadReal(harmonics, Name("FundamentalMinimum"), h.FundamentalMinimum);
    int64_t seed = 0;
    if (ReadInteger(harmonics, "Seed", seed)) h.Seed = uint64_t(seed);
    ReadReal(harmonics, Name("SampleRatio"), h.SampleRatio);
    ReadReal(harmonics, Name("SamplePosition"), h.SamplePosition);
    if (harmonics.HasAttribute(Name("SampleFilePath"))) h.SampleFilePath = harmonics.GetAttribute();
    // These five are saved through SetNonZero, so a missing one means 0; the settings above are
    // always written and keep their present value when missing.
    h.PostProcessSharpen = RealOrZero(harmonics, Name("PostProcess.Sharpen"));
    h.PostProcessNoise = RealOrZero(harmonics, Name("PostProcess.Noise"));
    h.PostProcessClean = RealOrZero(harmonics, Name("PostProcess.Clean"));
    h.PostProcessCompress = RealOrZero(harmonics, Name("PostProcess.Compress"));
    h.PostProcessHarmonize = RealOrZero(harmonics, Name("PostProcess.Harmonize"));
  }

  MXMLStoreContext root(0, &element);
  int32_t presetIndex = PresetManager.GetCurrentPreset();
  StoreCurrentPresetIndex(root, presetIndex);
  PresetManager.SetCurrentPreset(presetIndex);
  ReserveComputer();
}

// --- the record of a load ---

// Every plain setting a load reads or derives; zeroed before it is filled,
// so records compare byte for byte. The harmonics' lists come last: a
// Normal load neither reads them nor builds from them, nor does its save
// write them, so a Normal record (the mode is in it) ends before them.
struct MSignalGenerator::LoadRecord::Values {
  // A setting added here must be filled in Take as well. Otherwise it is zero in both records and
  // Matches cannot see it change.
  double periodRatio, lookupScale, shapeFraction, shapePosition, ratioNumerator, ratioDenominator;
  double envelopeDepth, depth, smoothness, stepDepth;
  double phase, skew, fullSkew, halve;
  double harmonic[kAddedHarmonicCount], harmonicPhase[kAddedHarmonicCount];
  double harmonicity, slope, fullness, fundamentalMinimum, sampleRatio, samplePosition;
  double sharpen, noise, clean, compress, harmonize;
  uint64_t seed;
  float item[kMaxSteps];
  int32_t mode, stepItemCount, count;
  int8_t types[kMaxSteps];
  uint8_t customSampleEnabled, stepBaseLowest, transformEnable, amplitudeTransformEnable;
  // Size cuts a Normal record off at magnitudes, so a field placed after it would go uncompared in
  // that mode.
  float magnitudes[kHarmonicCount], phases[kHarmonicCount];

  // The bytes a record of this mode holds.
  static size_t Size(int32_t mode) noexcept {
    return mode == kModeNormal ? offsetof(Values, magnitudes) : sizeof(Values);
  }

  void Take(const MSignalGenerator& g) noexcept {
    // Read once, so that the bytes zeroed, the lists filled and the mode recorded all follow the
    // same value.
    const int32_t m = g.Mode;
    // Clears the padding between fields too, which a byte comparison would otherwise trip over. In
    // a Normal record the lists at the end stay unset and must not be read.
    std::memset(static_cast<void*>(this), 0, Size(m));
    periodRatio = g.PeriodRatio;
    lookupScale = g.LookupScale;
    shapeFraction = g.ShapeFraction;
    shapePosition = LoadWhole(g.ShapePosition);
    ratioNumerator = g.RatioNumerator;
    ratioDenominator = g.RatioDenominator;
    envelopeDepth = LoadWhole(g.EnvelopeDepth);
    depth = g.Depth;
    smoothness = LoadWhole(g.Smoothness);
    stepDepth = LoadWhole(g.StepDepth);
    const Transformations& op = g.Operations;
    phase = LoadWhole(op.Phase);
    skew = LoadWhole(op.Skew);
    fullSkew = LoadWhole(op.FullSkew);
    halve = LoadWhole(op.Halve);
    for (int32_t i = 0; i < kAddedHarmonicCount; ++i) {
      harmonic[i] = LoadWhole(op.Harmonic[i]);
      harmonicPhase[i] = LoadWhole(op.HarmonicPhase[i]);
    }
    const CustomSample& h = g.Harmonics;
    harmonicity = LoadWhole(h.Harmonicity);
    slope = LoadWhole(h.Slope);
    fullness = LoadWhole(h.Fullness);
    fundamentalMinimum = LoadWhole(h.FundamentalMinimum);
    sampleRatio = LoadWhole(h.SampleRatio);
    samplePosition = h.SamplePosition;
    sharpen = LoadWhole(h.PostProcessSharpen);
    noise = LoadWhole(h.PostProcessNoise);
    clean = LoadWhole(h.PostProcessClean);
    compress = LoadWhole(h.PostProcessCompress);
    harmonize = LoadWhole(h.PostProcessHarmonize);
    seed = h.Seed;
    // All steps are taken, not just the first StepItemCount, so a change in an unused step also
    // counts as a difference.
    for (int32_t k = 0; k < kMaxSteps; ++k) {
      item[k] = LoadWhole(g.Item[k]);
      types[k] = LoadWhole(g.Types[k]);
    }
    if (m != kModeNormal) {
      for (int32_t k = 0; k < kHarmonicCount; ++k) {
        magnitudes[k] = LoadWhole(h.Magnitudes[k]);
        phases[k] = LoadWhole(h.Phases[k]);
      }
    }
    mode = m;
    stepItemCount = g.StepItemCount;
    count = h.Count;
    customSampleEnabled = g.CustomSampleEnabled;
    stepBaseLowest = g.StepBaseLowest;
    transformEnable = op.TransformEnable;
    amplitudeTransformEnable = op.AmplitudeTransformEnable;
  }
};

// Defined here, where Values is complete: the owning pointer needs the full type to destroy it.
MSignalGenerator::LoadRecord::LoadRecord() = default;
MSignalGenerator::LoadRecord::~LoadRecord() = default;

void MSignalGenerator::LoadRecord::Take(const MSignalGenerator& g) {
  // The storage is allocated at the first call and reused by later ones.
  if (values_ == nullptr) values_ = std::make_unique<Values>();
  values_->Take(g);
  envelope_ = g.Envelope;
  transform_ = g.Operations.Transform;
  amplitudeTransform_ = g.Operations.AmplitudeTransform;
  sampleFilePath_ = g.Harmonics.SampleFilePath;
  // Any other custom period is neither read by a load nor played.
  if (g.Mode == kModeNormal && g.CustomSampleEnabled != 0) {
    if (custom_ == nullptr) custom_ = std::make_unique<float[]>(kTableLength);
    std::memcpy(custom_.get(), g.customTable_, sizeof(float) * kTableLength);
  } else {
    // A null custom_ also serves as the mark that no custom period was recorded, which Matches
    // relies on.
    custom_.reset();
  }
}

bool MSignalGenerator::LoadRecord::Matches(const MSignalGenerator& g) const {
  if (values_ == nullptr) return false;
  // Left uninitialised, as Take zeroes every byte that is compared. The comparison is of bits and
  // not of numbers: 0.0 and -0.0 count as different, and a NaN matches the same NaN.
  Values now;
  now.Take(g);
  // Records of two modes differ in the mode, within both sizes.
  if (std::memcmp(&now, values_.get(), Values::Size(now.mode)) != 0) return false;
  if (!g.Envelope.IsIdentical(envelope_) || !g.Operations.Transform.IsIdentical(transform_) ||
      !g.Operations.AmplitudeTransform.IsIdentical(amplitudeTransform_))
    return false;
  if (!(g.Harmonics.SampleFilePath == sampleFilePath_)) return false;
  const bool custom = g.Mode == kModeNormal && g.CustomSampleEnabled != 0;
  // Has to come before the last comparison, which reads custom_ and needs it to be there whenever
  // the generator plays a custom period.
  if (custom != (custom_ != nullptr)) return false;
  return !custom || std::memcmp(custom_.get(), g.customTable_, sizeof(float) * kTableLength) == 0;
}
