#pragma once
// The records that declare an effect's parameters.
//
// MPluginParameter is one parameter: its type, texts, range, default and
// current value, scale law, text converter, flags and the links the panels
// and wrappers set. Nothing in it is virtual; wrappers, storage, panels and
// the effect's processing read and write its fields directly. A plug-in keeps
// its records in one array in declaration order (MPluginInfo points at it).
//
// MPluginSpecialParameter stands for one complex parameter (a signal
// generator shape, an ADSR, an envelope) whose object lives elsewhere.
//
// Threads: the fields the audio thread reads while the GUI or the host
// writes them are atomics (the flags and the current, modulated and previous
// values of every type); a record is declared on one thread before any other
// sees it, and its texts and range are not changed afterwards. Randomize
// draws from the shared generator, which only the GUI thread steps.

#include "foundation/MList.h"
#include "foundation/MObject.h"
#include "foundation/MString.h"
#include "foundation/threads/MRelaxedAtomic.h"

#include <atomic>
#include <cstdint>

class MBitmap;

class MPluginParameter {
 public:
  enum Type : int32_t {
    TypeNone = 0,
    TypeFloat = 1,
    TypeInteger = 2,
    TypeEnum = 3,
    TypeBool = 4,
    TypeGroup = 5,
    TypeAction = 6,
    TypeText = 7,
  };

  // Bits of `flags`.
  enum Flag : uint32_t {
    FlagAutomatable = 1u << 0,  // gets a host automation wrapper
    FlagBoldLabel = 1u << 1,
    FlagHidden = 1u << 2,        // the panels make no control
    FlagInterpolated = 1u << 3,  // host changes ramp across the block
    FlagModulated = 1u << 4,     // writes and processing use modulatedValue
    FlagRecalculateOnChange = 1u << 5,
    FlagRandomizable = 1u << 6,
    FlagBesidePreviousSliders = 1u << 7,  // a group beside the previous one, per editor mode
    FlagFramed = 1u << 8,
    FlagEnabled = 1u << 10,  // the control is enabled
    FlagEndsGroup = 1u << 11,
    FlagCollapsible = 1u << 12,
    FlagWholeNumbers = 1u << 14,  // Randomize rounds a float to a whole number
    FlagBesidePreviousKnobs = 1u << 15,
    FlagBesidePreviousButtons = 1u << 16,
    FlagInMainPanel = 1u << 18,
    FlagInAdvancedWindow = 1u << 19,
  };
  static constexpr uint32_t kBesidePreviousFlags =
      FlagBesidePreviousSliders | FlagBesidePreviousKnobs | FlagBesidePreviousButtons;
  static constexpr uint32_t kDefaultFlags =
      FlagAutomatable | FlagRecalculateOnChange | FlagRandomizable | FlagFramed | FlagEnabled | FlagInMainPanel;

  // Scale law between a float's 0..1 host value t and its range: t, t², t⁴.
  enum Scale : int32_t {
    ScaleLinear = 0,
    ScaleSquare = 1,
    ScaleFourthPower = 2,
  };

  // With an empty input: output = the display text of the record's value.
  // With a non-empty input: parses it into the record's value (index for an
  // enumeration) and leaves the output empty. May use converterOwner.
  using Converter = void (*)(MString& output, MPluginParameter& record, const MString& input);
  // An action button's click, with the record's index.
  using Action = void (*)(int32_t index);
  // Randomizes a group from the presets of the object in `attachment`.
  using AttachmentRandomizer = void (*)(MObject* attachment);

  // Value areas: only the one of the record's type is meaningful.
  struct FloatArea {
    double minimum = 0.0;
    double maximum = 0.0;
    double defaultValue = 0.0;
    MRelaxedAtomic<double> value;
    MRelaxedAtomic<double> modulatedValue;
    // The value at the end of the previous block; the effect ramps from it.
    MRelaxedAtomic<double> previousValue;
  };
  struct IntegerArea {
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t defaultValue = 0;
    MRelaxedAtomic<int32_t> value;
    MRelaxedAtomic<int32_t> modulatedValue;
    uint8_t showAsSwitcher = 0;
  };
  struct EnumArea {
    const char* const* names = nullptr;  // count texts, not owned; a null entry reads as empty
    int32_t count = 0;
    int32_t defaultIndex = 0;
    MRelaxedAtomic<int32_t> index;
    uint8_t loadedByName = 0;  // set by the storage reader: found by value name
    uint8_t showAsSelector = 0;
  };
  struct BoolArea {
    uint8_t defaultState = 0;
    MRelaxedAtomic<uint8_t> state;
    uint8_t captionSwitch = 0;
    uint8_t showAsButton = 0;
  };
  struct GroupArea {
    std::atomic<bool>* groupSwitch = nullptr;  // the group's on/off switch, not owned; may be null
    uint8_t defaultState = 0;
    const MBitmap* icon = nullptr;
  };

  MPluginParameter() noexcept = default;
  // Copies every field; texts are shared. The copy never owns the
  // attachment (it borrows the pointer), so only the original deletes it.
  MPluginParameter(const MPluginParameter& other);
  MPluginParameter& operator=(const MPluginParameter&) = delete;
  ~MPluginParameter();

  // --- declaration (flags are left as they are) ----------------------------
  void InitFloat(const MString& name, const MString& key, const MString& help, double minimum, double maximum,
                 double defaultValue, const MString& format, Converter converter);
  void InitEnum(const MString& name, const MString& key, const MString& help, const char* const* names, int32_t count,
                int32_t defaultIndex, Converter converter);
  // `besidePrevious` sets the three per-mode bits; the default state is the
  // switch's current value (0 without one).
  void InitGroup(const MString& name, const MString& help, bool besidePrevious, const MString& key,
                 std::atomic<bool>* groupSwitch);

  // namePrefix and nameSuffix joined by " - ", or whichever is not empty.
  MString GetFullName() const;
  // Copies type, name, key, converter, format and the current value by type;
  // a group's switch value only when both records have a switch.
  void AssignValue(const MPluginParameter& other);
  // Limits the value to the range (the enumeration index to 0..count - 1); a
  // range whose minimum exceeds its maximum gives the minimum, and so does a
  // value that is not a number.
  void ClampValue();
  // amount 0..1: 1 anywhere in the range, less moves the value by at most
  // that fraction of it. Without force a record that is not randomizable
  // stays as it is. A float's previousValue follows, so no ramp runs.
  void Randomize(double amount, bool force);

  // The name of the value at `index` (empty outside the list or for a null
  // entry).
  MString GetEnumName(int32_t index) const;

  bool HasFlag(uint32_t mask) const noexcept { return flags.Has(mask); }
  bool IsModulated() const noexcept { return flags.Has(FlagModulated); }
  // The float value in force: modulatedValue while modulated, else value.
  double GetEffectiveFloat() const noexcept {
    return IsModulated() ? asFloat.modulatedValue.Load() : asFloat.value.Load();
  }
  // The float value in force limited to the range as ClampValue limits the
  // value: what line lengths, filter designs and rates are computed from.
  double GetEffectiveFloatInRange() const noexcept;
  int32_t GetEffectiveInteger() const noexcept {
    return IsModulated() ? asInteger.modulatedValue.Load() : asInteger.value.Load();
  }

  MAtomicFlags flags{kDefaultFlags};
  int32_t type = TypeNone;
  MString name;
  MString key;  // stored as "parameter" + key
  MString help;
  MString nameSuffix;
  MString namePrefix;
  MList<void*, 2> pointers;  // not owned; free for the record's users
  void* converterOwner = nullptr;
  Converter converter = nullptr;
  MString format;        // "{0}" stands for the value; empty: the plain number
  uint32_t hostTag = 0;  // order key among the host's parameters
  FloatArea asFloat;
  IntegerArea asInteger;
  EnumArea asEnum;
  BoolArea asBool;
  GroupArea asGroup;
  Action action = nullptr;
  int32_t scale = ScaleLinear;
  MObject* attachment = nullptr;  // a group's preset manager
  uint8_t ownsAttachment = 1;
  AttachmentRandomizer attachmentRandomizer = nullptr;  // set with an attachment that can randomize
  int32_t modeColumns[3] = {0, 0, 0};                   // per editor mode: pairs per row of a group's grid
  int32_t modeShift[3] = {0, 0, 0};                     // per editor mode: places the control moves in its group
  uint8_t shiftDone = 0;
  MString text;                // the value of a text parameter
  MObject* wrapper = nullptr;  // the record's automation wrapper

 private:
  void DeleteAttachment() noexcept;
};

// An editor slot (the owner's field that holds an object's open editor):
// the GUI thread publishes the editor, and the threads that set parameters
// read it to decide whether a refresh is asked for.
template <class T>
T* ReadEditorSlot(T*& slot) noexcept {
  return std::atomic_ref<T*>(slot).load(std::memory_order_acquire);
}
template <class T>
void PublishEditorSlot(T*& slot, T* editor) noexcept {
  std::atomic_ref<T*>(slot).store(editor, std::memory_order_release);
}

class MPluginSpecialParameter {
 public:
  enum Type : int32_t {
    TypeSignalGenerator = 0,
    TypeSignalGeneratorAlt = 1,
    TypeADSR = 2,
    TypeEnvelope = 3,
    TypeEnvelopeGraph = 4,
    TypeAutomationAdapter = 5,  // object is a ready-made automation adapter
  };

  // Builds a random object from the randomizer presets of the preset
  // manager inside `object` and loads it there.
  using PresetRandomizer = void (*)(void* object);

  MPluginSpecialParameter() noexcept = default;
  MPluginSpecialParameter(const MPluginSpecialParameter&) = default;
  MPluginSpecialParameter& operator=(const MPluginSpecialParameter&) = delete;

  MString GetFullName() const;

  int32_t type = TypeSignalGenerator;
  MString name;
  MString nameSuffix;
  MString namePrefix;
  MList<void*, 2> pointers;
  void* object = nullptr;      // the complex object, not owned
  void* editorSlot = nullptr;  // address of the owner's field holding the object's open editor
  void* viewSlot = nullptr;    // envelopes: address of the owner's field holding the graph control
  int32_t hostTag = 0;
  int32_t randomDivisor = 1;  // randomized with probability 1/randomDivisor
  PresetRandomizer presetRandomizer = nullptr;
};

// One draw of the shared generator as a number in 0..1 (both ends possible).
double DrawRandomUnit() noexcept;
