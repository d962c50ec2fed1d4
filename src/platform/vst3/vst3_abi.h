/*
 * Lets a plug-in library and a host built separately call each other through pure virtual
 * interfaces and hand over plain records. The host takes a factory from the library, asks it for a
 * class by identifier and reaches the object's other interfaces through queryInterface. During
 * set-up it settles buses and a ProcessSetup; each block of audio then arrives as one ProcessData
 * pointing to buffers, parameter queues, events and time. Edits travel the other way, through
 * IComponentHandler. Moving a virtual function, adding one or changing a field's width still
 * compiles but makes the two sides disagree.
 */
#pragma once
// The VST 3 binary interface as Linux x86-64 hosts speak it: COM-style
// interfaces (a vtable of plain member functions, no virtual destructor,
// reference counted through FUnknown), their 16-byte identifiers in the
// byte order of non-Windows builds (each of the four 32-bit words big
// endian), the records passed through them and the result codes of
// non-Windows builds. Our own declarations of a fixed layout;
// tests/platform/vst3 pins sizes, offsets and the order of every vtable.
// Nothing here knows the framework.

#include <cstdint>
#include <cstring>

namespace vellisant::platform::vst3 {

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using tresult = std::int32_t;
using TBool = std::uint8_t;
using char8 = char;
using char16 = char16_t;
using TChar = char16_t;
using FIDString = const char8*;
using TUID = char8[16];
using String128 = TChar[128];

using ParamID = uint32;
using ParamValue = double;
using SampleRate = double;
using TSamples = int64;
using TQuarterNotes = double;
using SpeakerArrangement = uint64;
using Sample32 = float;
using Sample64 = double;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using ProgramListID = int32;
using KnobMode = int32;
using CtrlNumber = int16;

// Result codes of non-Windows builds.
constexpr tresult kNoInterface = -1;
// Success is zero, so a tresult tested as a bool reads backwards: compare it with kResultOk or
// kResultTrue.
constexpr tresult kResultOk = 0;
constexpr tresult kResultTrue = kResultOk;
constexpr tresult kResultFalse = 1;
constexpr tresult kInvalidArgument = 2;
constexpr tresult kNotImplemented = 3;
constexpr tresult kInternalError = 4;
constexpr tresult kNotInitialized = 5;
constexpr tresult kOutOfMemory = 6;

// An interface identifier from its four words, laid out as Linux hosts
// compare them.
struct InterfaceID {
  char8 bytes[16];
};

constexpr InterfaceID MakeID(uint32 a, uint32 b, uint32 c, uint32 d) {
  InterfaceID id{};
  const uint32 words[4] = {a, b, c, d};
  // The shift runs 24, 16, 8, 0, putting the highest byte first: 0x22888DDB as word a fills bytes
  // 0 to 3 with 22 88 8D DB, where a plain copy on x86-64 would give DB 8D 88 22.
  for (int w = 0; w < 4; ++w)
    for (int i = 0; i < 4; ++i) id.bytes[w * 4 + i] = static_cast<char8>((words[w] >> (24 - 8 * i)) & 0xFF);
  return id;
}

// A null a matches nothing; otherwise it must point to 16 readable bytes. memcmp is needed because
// identifiers may contain zero bytes, at which a string comparison would stop: FUnknown's begins
// with eight of them.
inline bool SameID(const char8* a, const InterfaceID& b) { return a != nullptr && std::memcmp(a, b.bytes, 16) == 0; }

// --- records ------------------------------------------------------------------

struct PFactoryInfo {
  enum FactoryFlags : int32 {
    kNoFlags = 0,
    kClassesDiscardable = 1 << 0,
    kLicenseCheck = 1 << 1,
    kComponentNonDiscardable = 1 << 3,
    kUnicode = 1 << 4,
  };
  char8 vendor[64];
  char8 url[256];
  char8 email[128];
  int32 flags;
};

constexpr int32 kManyInstances = 0x7FFFFFFF;

struct PClassInfo {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char8 name[64];
};

struct PClassInfo2 {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char8 name[64];
  uint32 classFlags;
  char8 subCategories[128];
  char8 vendor[64];
  char8 version[64];
  char8 sdkVersion[64];
};

// The UTF-16 name takes 128 bytes instead of 64, so classFlags moves from offset 116 in
// PClassInfo2 to 180 here. The records cannot be copied as a block; the wide texts need converting
// one by one.
struct PClassInfoW {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char16 name[64];
  uint32 classFlags;
  char8 subCategories[128];
  char16 vendor[64];
  char16 version[64];
  char16 sdkVersion[64];
};

// These enums name values for fields and parameters declared as plain int32, so the compiler does
// not catch a bus direction passed as a media type.
enum MediaTypes : int32 { kAudio = 0, kEvent = 1 };
enum BusDirections : int32 { kInput = 0, kOutput = 1 };
enum BusTypes : int32 { kMain = 0, kAux = 1 };
enum BusFlags : uint32 { kDefaultActive = 1 << 0 };
enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };
enum ProcessModes : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };

struct BusInfo {
  MediaType mediaType;
  BusDirection direction;
  int32 channelCount;
  String128 name;
  BusType busType;
  uint32 flags;
};

struct RoutingInfo {
  MediaType mediaType;
  int32 busIndex;
  int32 channel;
};

struct ParameterInfo {
  enum ParameterFlags : int32 {
    kNoFlags = 0,
    kCanAutomate = 1 << 0,
    kIsReadOnly = 1 << 1,
    kIsWrapAround = 1 << 2,
    kIsList = 1 << 3,
    kIsHidden = 1 << 4,
    kIsProgramChange = 1 << 15,
    kIsBypass = 1 << 16,
  };
  ParamID id;
  String128 title;
  String128 shortTitle;
  String128 units;
  // The number of steps, one less than the number of values: 0 is continuous, 1 a switch, and 3
  // gives four values at normalized 0, 1/3, 2/3 and 1.
  int32 stepCount;
  ParamValue defaultNormalizedValue;
  UnitID unitId;
  int32 flags;
};

constexpr UnitID kRootUnitId = 0;
constexpr UnitID kNoParentUnitId = -1;
constexpr ProgramListID kNoProgramListId = -1;

struct UnitInfo {
  UnitID id;
  UnitID parentUnitId;
  String128 name;
  ProgramListID programListId;
};

struct ProgramListInfo {
  ProgramListID id;
  String128 name;
  int32 programCount;
};

struct ProcessSetup {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 maxSamplesPerBlock;
  SampleRate sampleRate;
};

struct AudioBusBuffers {
  int32 numChannels;
  // One bit per channel, bit 0 for the first: 3 marks both channels of a stereo bus as silent.
  uint64 silenceFlags;
  // Both members share one pointer; symbolicSampleSize in ProcessData says which type is behind
  // it, and reading the other takes the samples' bytes for the wrong format.
  union {
    Sample32** channelBuffers32;
    Sample64** channelBuffers64;
  };
};

struct Chord {
  uint8 keyNote;
  uint8 rootNote;
  int16 chordMask;
};

struct FrameRate {
  uint32 framesPerSecond;
  uint32 flags;
};

struct ProcessContext {
  // A Valid bit tells whether the host filled the matching fields, so test it before reading them.
  // With state 0x402 the transport plays (0x2) and tempo holds (0x400), but barPositionMusic must
  // not be used.
  enum StatesAndFlags : uint32 {
    kPlaying = 1 << 1,
    kCycleActive = 1 << 2,
    kRecording = 1 << 3,
    kSystemTimeValid = 1 << 8,
    kProjectTimeMusicValid = 1 << 9,
    kTempoValid = 1 << 10,
    kBarPositionValid = 1 << 11,
    kCycleValid = 1 << 12,
    kTimeSigValid = 1 << 13,
    kSmpteValid = 1 << 14,
    kClockValid = 1 << 15,
    kContTimeValid = 1 << 17,
    kChordValid = 1 << 18,
  };
  uint32 state;
  SampleRate sampleRate;
  TSamples projectTimeSamples;
  int64 systemTime;
  TSamples continousTimeSamples;
  // Positions count quarter notes whatever the time signature: a 6/8 bar is 3.0 long.
  TQuarterNotes projectTimeMusic;
  TQuarterNotes barPositionMusic;
  TQuarterNotes cycleStartMusic;
  TQuarterNotes cycleEndMusic;
  double tempo;
  int32 timeSigNumerator;
  int32 timeSigDenominator;
  Chord chord;
  int32 smpteOffsetSubframes;
  FrameRate frameRate;
  int32 samplesToNextClock;
};

struct NoteOnEvent {
  int16 channel;
  int16 pitch;
  float tuning;
  float velocity;
  int32 length;
  int32 noteId;
};

struct NoteOffEvent {
  int16 channel;
  int16 pitch;
  // Here velocity is at offset 4 and tuning at 12, while NoteOnEvent has tuning at 4 and velocity
  // at 8, so one cannot be read through the other's union member.
  float velocity;
  int32 noteId;
  float tuning;
};

struct DataEvent {
  enum DataTypes : uint32 { kMidiSysEx = 0 };
  uint32 size;
  uint32 type;
  // Borrowed: copying an Event copies this address, not the bytes, so data to be used after the
  // call that delivered it needs its own copy.
  const uint8* bytes;
};

struct PolyPressureEvent {
  int16 channel;
  int16 pitch;
  float pressure;
  int32 noteId;
};

struct NoteExpressionValueEvent {
  uint32 typeId;
  int32 noteId;
  double value;
};

struct NoteExpressionTextEvent {
  uint32 typeId;
  int32 noteId;
  uint32 textLen;
  const TChar* text;
};

struct Event {
  enum EventFlags : uint16 { kIsLive = 1 << 0 };
  // The type field selects the union member; kChordEvent and kScaleEvent have none here, so read
  // nothing from the union for them.
  enum EventTypes : uint16 {
    kNoteOnEvent = 0,
    kNoteOffEvent = 1,
    kDataEvent = 2,
    kPolyPressureEvent = 3,
    kNoteExpressionValueEvent = 4,
    kNoteExpressionTextEvent = 5,
    kChordEvent = 6,
    kScaleEvent = 7,
  };
  int32 busIndex;
  int32 sampleOffset;
  TQuarterNotes ppqPosition;
  uint16 flags;
  uint16 type;
  // Starts at offset 24, because the pointers and the double in it need 8-byte alignment; its
  // largest member, the 24-byte text event, makes an Event 48 bytes.
  union {
    NoteOnEvent noteOn;
    NoteOffEvent noteOff;
    DataEvent data;
    PolyPressureEvent polyPressure;
    NoteExpressionValueEvent noteExpressionValue;
    NoteExpressionTextEvent noteExpressionText;
  };
};

// Speaker arrangements: one bit per speaker.
namespace speaker {
constexpr SpeakerArrangement kL = 1ull << 0;
constexpr SpeakerArrangement kR = 1ull << 1;
constexpr SpeakerArrangement kC = 1ull << 2;
constexpr SpeakerArrangement kLfe = 1ull << 3;
constexpr SpeakerArrangement kLs = 1ull << 4;
constexpr SpeakerArrangement kRs = 1ull << 5;
constexpr SpeakerArrangement kCs = 1ull << 8;
constexpr SpeakerArrangement kSl = 1ull << 9;
constexpr SpeakerArrangement kSr = 1ull << 10;
constexpr SpeakerArrangement kM = 1ull << 19;
constexpr SpeakerArrangement kEmpty = 0;
// A speaker of its own at bit 19, not kL, so comparing a mono bus with kL fails.
constexpr SpeakerArrangement kMono = kM;
constexpr SpeakerArrangement kStereo = kL | kR;
constexpr SpeakerArrangement k51 = kL | kR | kC | kLfe | kLs | kRs;
constexpr SpeakerArrangement k80Music = kL | kR | kC | kLs | kRs | kCs | kSl | kSr;
}  // namespace speaker

// kEmpty gives 0, k51 (0x3F) gives 6 and k80Music (0x737) gives 8.
inline int32 SpeakerCount(SpeakerArrangement arrangement) { return __builtin_popcountll(arrangement); }

enum RestartFlags : int32 {
  kReloadComponent = 1 << 0,
  kIoChanged = 1 << 1,
  kParamValuesChanged = 1 << 2,
  kLatencyChanged = 1 << 3,
  kParamTitlesChanged = 1 << 4,
  kMidiCCAssignmentChanged = 1 << 5,
};

constexpr uint32 kNoTail = 0;
// All bits set, which is -1 converted to uint32. MAudioEffectPlugin calls every negative tail
// endless, yet -2 would convert to 0xFFFFFFFE, a finite one.
constexpr uint32 kInfiniteTail = 0xFFFFFFFFu;

// Midi controller numbers beyond the 128 controllers.
constexpr CtrlNumber kAfterTouch = 128;
constexpr CtrlNumber kPitchBend = 129;
// One past the last number, so valid controllers are 0 to 129.
constexpr CtrlNumber kCountCtrlNumber = 130;

// --- interfaces ---------------------------------------------------------------
// The declaration order of the member functions is the vtable order.

class FUnknown {
 public:
  // Slot 0 of each vtable below, with addRef and release in 1 and 2. On success obj receives a
  // pointer that already carries a reference, which the caller must release. The parameter iid
  // hides the static member of the same name.
  virtual tresult queryInterface(const TUID iid, void** obj) = 0;
  virtual uint32 addRef() = 0;
  virtual uint32 release() = 0;
  // Each derived interface declares its own iid, which hides this one; without it, the name would
  // quietly give the base's identifier.
  static constexpr InterfaceID iid = MakeID(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
};

class IBStream : public FUnknown {
 public:
  enum IStreamSeekMode : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };
  virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
  virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
  virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
  virtual tresult tell(int64* pos) = 0;
  static constexpr InterfaceID iid = MakeID(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
};

class IPluginBase : public FUnknown {
 public:
  // Called before the object is used, and matched by terminate before the last release. IComponent
  // and IEditController both inherit it, so a class implementing the two has separate FUnknown
  // bases, and queryInterface must cast to the one asked for.
  virtual tresult initialize(FUnknown* context) = 0;
  virtual tresult terminate() = 0;
  static constexpr InterfaceID iid = MakeID(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
};

class IPluginFactory : public FUnknown {
 public:
  virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
  virtual int32 countClasses() = 0;
  virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
  // cid and iid are typed as strings but hold 16 raw bytes without a terminator; compare them with
  // SameID, not strcmp.
  virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;
  static constexpr InterfaceID iid = MakeID(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
};

// Extends by appending: getClassInfo2 takes slot 7 after the seven inherited functions, so one
// pointer serves callers of the older interface too.
class IPluginFactory2 : public IPluginFactory {
 public:
  virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;
  static constexpr InterfaceID iid = MakeID(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
};

class IPluginFactory3 : public IPluginFactory2 {
 public:
  virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
  virtual tresult setHostContext(FUnknown* context) = 0;
  static constexpr InterfaceID iid = MakeID(0x4555A2AB, 0xC1234E84, 0xA9D5DE22, 0xF1D3EE12);
};

class IHostApplication : public FUnknown {
 public:
  virtual tresult getName(String128 name) = 0;
  // Array parameters are really char8 pointers, not const here, so an interface's constexpr iid
  // must first be copied into a writable TUID.
  virtual tresult createInstance(TUID cid, TUID iid, void** obj) = 0;
  static constexpr InterfaceID iid = MakeID(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
};

class IComponent : public IPluginBase {
 public:
  virtual tresult getControllerClassId(TUID classId) = 0;
  virtual tresult setIoMode(IoMode mode) = 0;
  virtual int32 getBusCount(MediaType type, BusDirection dir) = 0;
  virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
  virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
  virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
  // Switched on after setupProcessing and before setProcessing(1), and off after setProcessing(0).
  virtual tresult setActive(TBool state) = 0;
  virtual tresult setState(IBStream* state) = 0;
  virtual tresult getState(IBStream* state) = 0;
  static constexpr InterfaceID iid = MakeID(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
};

class IParamValueQueue : public FUnknown {
 public:
  virtual ParamID getParameterId() = 0;
  virtual int32 getPointCount() = 0;
  virtual tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
  virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;
  static constexpr InterfaceID iid = MakeID(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
};

class IParameterChanges : public FUnknown {
 public:
  virtual int32 getParameterCount() = 0;
  // index counts changed parameters from 0 to getParameterCount() - 1; it is not a ParamID, which
  // the queue itself tells through getParameterId.
  virtual IParamValueQueue* getParameterData(int32 index) = 0;
  virtual IParamValueQueue* addParameterData(const ParamID& id, int32& index) = 0;
  static constexpr InterfaceID iid = MakeID(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
};

class IEventList : public FUnknown {
 public:
  virtual int32 getEventCount() = 0;
  virtual tresult getEvent(int32 index, Event& e) = 0;
  virtual tresult addEvent(Event& e) = 0;
  static constexpr InterfaceID iid = MakeID(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
};

struct ProcessData {
  int32 processMode;
  int32 symbolicSampleSize;
  // May be 0 when the host only delivers parameter changes; the buses may then be absent, so
  // parameters have to be handled before any early return.
  int32 numSamples;
  int32 numInputs;
  int32 numOutputs;
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  // This and the pointers after it may be null when the host has nothing to pass, so test each
  // before use.
  IParameterChanges* inputParameterChanges;
  IParameterChanges* outputParameterChanges;
  IEventList* inputEvents;
  IEventList* outputEvents;
  ProcessContext* processContext;
};

class IAudioProcessor : public FUnknown {
 public:
  virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                     int32 numOuts) = 0;
  virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
  virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
  virtual uint32 getLatencySamples() = 0;
  virtual tresult setupProcessing(ProcessSetup& setup) = 0;
  virtual tresult setProcessing(TBool state) = 0;
  virtual tresult process(ProcessData& data) = 0;
  virtual uint32 getTailSamples() = 0;
  static constexpr InterfaceID iid = MakeID(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
};

class IComponentHandler : public FUnknown {
 public:
  virtual tresult beginEdit(ParamID id) = 0;
  // Lies between beginEdit and endEdit for the same id, so the host can record one gesture; the
  // value is normalized.
  virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
  virtual tresult endEdit(ParamID id) = 0;
  virtual tresult restartComponent(int32 flags) = 0;
  static constexpr InterfaceID iid = MakeID(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
};

// --- the editor view -------------------------------------------------------------

// A view's rectangle in pixels, right and bottom exclusive.
struct ViewRect {
  int32 left;
  int32 top;
  int32 right;
  int32 bottom;
};

// The kinds of parent window a view may be attached to; Linux hosts hand an
// X11 window (its XID in the pointer) with the last one.
constexpr FIDString kPlatformTypeHWND = "HWND";
constexpr FIDString kPlatformTypeHIView = "HIView";
constexpr FIDString kPlatformTypeNSView = "NSView";
constexpr FIDString kPlatformTypeUIView = "UIView";
// Compare these by content, as with strcmp; the host's string has another address.
constexpr FIDString kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

class IPlugFrame;

class IPlugView : public FUnknown {
 public:
  virtual tresult isPlatformTypeSupported(FIDString type) = 0;
  virtual tresult attached(void* parent, FIDString type) = 0;
  virtual tresult removed() = 0;
  virtual tresult onWheel(float distance) = 0;
  virtual tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
  virtual tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
  virtual tresult getSize(ViewRect* size) = 0;
  virtual tresult onSize(ViewRect* newSize) = 0;
  virtual tresult onFocus(TBool state) = 0;
  virtual tresult setFrame(IPlugFrame* frame) = 0;
  // A tresult, so a resizable view returns kResultTrue, which is 0.
  virtual tresult canResize() = 0;
  virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
  static constexpr InterfaceID iid = MakeID(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
};

// The host's side of a view; on Linux it also gives the host's run loop
// (queryInterface for IRunLoop).
class IPlugFrame : public FUnknown {
 public:
  // A request from the view: the host answers by calling the view's onSize, so the new size is not
  // settled before that.
  virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
  static constexpr InterfaceID iid = MakeID(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
};

// The Linux run loop of the host's GUI thread: a view has its descriptors
// watched and its timers run there instead of a loop of its own.
using FileDescriptor = int;
using TimerInterval = uint64;  // milliseconds

class IEventHandler : public FUnknown {
 public:
  virtual void onFDIsSet(FileDescriptor fd) = 0;
  static constexpr InterfaceID iid = MakeID(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
};

class ITimerHandler : public FUnknown {
 public:
  // Carries no argument, so a handler registered for two timers cannot tell which fired; use an
  // object for each.
  virtual void onTimer() = 0;
  static constexpr InterfaceID iid = MakeID(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
};

class IRunLoop : public FUnknown {
 public:
  virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
  // Takes no descriptor, so it cannot single out one of several watched by the same handler. Call
  // it before the handler is destroyed, or the loop keeps a dangling pointer.
  virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
  virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
  virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
  static constexpr InterfaceID iid = MakeID(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
};

class IEditController : public IPluginBase {
 public:
  // Receives what IComponent::getState wrote, not this controller's own data, which goes through
  // setState and getState.
  virtual tresult setComponentState(IBStream* state) = 0;
  virtual tresult setState(IBStream* state) = 0;
  virtual tresult getState(IBStream* state) = 0;
  virtual int32 getParameterCount() = 0;
  // paramIndex runs from 0 to getParameterCount() - 1; the methods below that work on one
  // parameter take the ParamID found in info instead.
  virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
  virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
  virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
  virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
  virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
  virtual ParamValue getParamNormalized(ParamID id) = 0;
  virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
  virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
  virtual IPlugView* createView(FIDString name) = 0;
  static constexpr InterfaceID iid = MakeID(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
};

// Derives from FUnknown, not IEditController, so a host reaches it through queryInterface.
class IEditController2 : public FUnknown {
 public:
  virtual tresult setKnobMode(KnobMode mode) = 0;
  virtual tresult openHelp(TBool onlyCheck) = 0;
  virtual tresult openAboutBox(TBool onlyCheck) = 0;
  static constexpr InterfaceID iid = MakeID(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);
};

class IUnitInfo : public FUnknown {
 public:
  virtual int32 getUnitCount() = 0;
  virtual tresult getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
  virtual int32 getProgramListCount() = 0;
  virtual tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
  // listId is the id from ProgramListInfo, not a listIndex, and programIndex stays below that
  // list's programCount.
  virtual tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
  virtual tresult getProgramInfo(ProgramListID listId, int32 programIndex, const char8* attributeId,
                                 String128 attributeValue) = 0;
  virtual tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
  virtual tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch, String128 name) = 0;
  virtual UnitID getSelectedUnit() = 0;
  virtual tresult selectUnit(UnitID unitId) = 0;
  virtual tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel, UnitID& unitId) = 0;
  virtual tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;
  static constexpr InterfaceID iid = MakeID(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
};

class IMidiMapping : public FUnknown {
 public:
  // kResultTrue means id was set; on another result leave it unread.
  virtual tresult getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber midiControllerNumber,
                                              ParamID& id) = 0;
  static constexpr InterfaceID iid = MakeID(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
};

class IMessage;

class IConnectionPoint : public FUnknown {
 public:
  // The host calls it on both ends, and disconnect again before either is released, so a stored
  // pointer does not outlive its target.
  virtual tresult connect(IConnectionPoint* other) = 0;
  virtual tresult disconnect(IConnectionPoint* other) = 0;
  virtual tresult notify(IMessage* message) = 0;
  static constexpr InterfaceID iid = MakeID(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
};

// The library's exports: the factory, and the load and unload calls a
// Linux host makes around everything else.
using GetFactoryProc = IPluginFactory* (*)();
using ModuleEntryProc = bool (*)(void* sharedLibraryHandle);
using ModuleExitProc = bool (*)();

}  // namespace vellisant::platform::vst3
