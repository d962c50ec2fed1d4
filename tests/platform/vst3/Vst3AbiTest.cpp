/*
 * Pins the binary interface of the VST 3 declarations in two ways. The first tests compare record
 * sizes, field offsets, constants and interface identifiers with literal values. The last one
 * checks the order of virtual functions: recorder classes implement the interfaces with bodies
 * that only store a number, and ExpectSlots calls every table entry by position through CallSlot
 * and compares what was stored. The numbers in the recorders are therefore the expected order, and
 * a change to an interface has to agree with them.
 */
#include "platform/vst3/vst3_abi.h"

#include <cstddef>
#include <gtest/gtest.h>

namespace vst3 = vellisant::platform::vst3;
using namespace vellisant::platform::vst3;

// Sizes, offsets and identifiers a 64-bit Linux host compiles against; any
// drift breaks every host silently, so they are pinned here as numbers.

TEST(Vst3AbiTest, FactoryAndClassRecordsHaveTheHostsLayout) {
  // The text fields add up without padding: 64 for the vendor, 256 for url and 128 for email put
  // the flags at 448, and four more bytes make 452.
  EXPECT_EQ(sizeof(PFactoryInfo), 452u);
  EXPECT_EQ(offsetof(PFactoryInfo, url), 64u);
  EXPECT_EQ(offsetof(PFactoryInfo, email), 320u);
  EXPECT_EQ(offsetof(PFactoryInfo, flags), 448u);
  // 16 bytes of class id, 4 of cardinality, 32 of category and 64 of name make 116.
  EXPECT_EQ(sizeof(PClassInfo), 116u);
  EXPECT_EQ(offsetof(PClassInfo, cardinality), 16u);
  EXPECT_EQ(offsetof(PClassInfo, category), 20u);
  EXPECT_EQ(offsetof(PClassInfo, name), 52u);
  EXPECT_EQ(sizeof(PClassInfo2), 440u);
  // The extended record begins with the same 116 bytes as PClassInfo, so its own fields start
  // exactly where the shorter record ends.
  EXPECT_EQ(offsetof(PClassInfo2, classFlags), 116u);
  EXPECT_EQ(offsetof(PClassInfo2, subCategories), 120u);
  EXPECT_EQ(offsetof(PClassInfo2, vendor), 248u);
  EXPECT_EQ(offsetof(PClassInfo2, version), 312u);
  EXPECT_EQ(offsetof(PClassInfo2, sdkVersion), 376u);
  EXPECT_EQ(sizeof(PClassInfoW), 696u);
  // The wide record keeps the offsets up to the name, but its 64 characters take two bytes each,
  // so classFlags moves from 116 to 52 + 128 = 180. subCategories still takes 128 bytes, from 184
  // to 312, while vendor, version and sdkVersion double from 64 to 128 bytes.
  EXPECT_EQ(offsetof(PClassInfoW, name), 52u);
  EXPECT_EQ(offsetof(PClassInfoW, classFlags), 180u);
  EXPECT_EQ(offsetof(PClassInfoW, subCategories), 184u);
  EXPECT_EQ(offsetof(PClassInfoW, vendor), 312u);
  EXPECT_EQ(offsetof(PClassInfoW, version), 440u);
  EXPECT_EQ(offsetof(PClassInfoW, sdkVersion), 568u);
  EXPECT_EQ(PFactoryInfo::kUnicode, 16);
  EXPECT_EQ(kManyInstances, 0x7FFFFFFF);
}

TEST(Vst3AbiTest, BusParameterAndUnitRecordsHaveTheHostsLayout) {
  EXPECT_EQ(sizeof(BusInfo), 276u);
  EXPECT_EQ(offsetof(BusInfo, channelCount), 8u);
  // The name is 128 two-byte characters, 256 bytes, which puts busType at 12 + 256 = 268.
  EXPECT_EQ(offsetof(BusInfo, name), 12u);
  EXPECT_EQ(offsetof(BusInfo, busType), 268u);
  EXPECT_EQ(offsetof(BusInfo, flags), 272u);
  EXPECT_EQ(sizeof(RoutingInfo), 12u);
  EXPECT_EQ(sizeof(ParameterInfo), 792u);
  // Three 256-byte strings follow the four-byte id: 4, 260 and 516, ending at 772.
  EXPECT_EQ(offsetof(ParameterInfo, title), 4u);
  EXPECT_EQ(offsetof(ParameterInfo, shortTitle), 260u);
  EXPECT_EQ(offsetof(ParameterInfo, units), 516u);
  EXPECT_EQ(offsetof(ParameterInfo, stepCount), 772u);
  // stepCount ends at 776, a multiple of eight, so the double needs no padding in front of it.
  EXPECT_EQ(offsetof(ParameterInfo, defaultNormalizedValue), 776u);
  EXPECT_EQ(offsetof(ParameterInfo, unitId), 784u);
  EXPECT_EQ(offsetof(ParameterInfo, flags), 788u);
  // The two flags are bit 0 and bit 16, so the expected sum is 0x1 + 0x10000.
  EXPECT_EQ(ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass, 0x10001);
  EXPECT_EQ(sizeof(UnitInfo), 268u);
  EXPECT_EQ(offsetof(UnitInfo, programListId), 264u);
  EXPECT_EQ(sizeof(ProgramListInfo), 264u);
}

TEST(Vst3AbiTest, ProcessingRecordsHaveTheHostsLayout) {
  EXPECT_EQ(sizeof(ProcessSetup), 24u);
  EXPECT_EQ(offsetof(ProcessSetup, maxSamplesPerBlock), 8u);
  // maxSamplesPerBlock ends at 12, and four bytes of padding align the double that follows.
  EXPECT_EQ(offsetof(ProcessSetup, sampleRate), 16u);
  EXPECT_EQ(sizeof(AudioBusBuffers), 24u);
  EXPECT_EQ(offsetof(AudioBusBuffers, silenceFlags), 8u);
  EXPECT_EQ(offsetof(AudioBusBuffers, channelBuffers32), 16u);
  EXPECT_EQ(sizeof(ProcessData), 80u);
  EXPECT_EQ(offsetof(ProcessData, numSamples), 8u);
  EXPECT_EQ(offsetof(ProcessData, numOutputs), 16u);
  // numOutputs ends at 20, so four bytes of padding come before the first pointer. Seven pointers
  // then follow at steps of eight, from 24 to 72, and end at the record size of 80.
  EXPECT_EQ(offsetof(ProcessData, inputs), 24u);
  EXPECT_EQ(offsetof(ProcessData, outputs), 32u);
  EXPECT_EQ(offsetof(ProcessData, inputParameterChanges), 40u);
  EXPECT_EQ(offsetof(ProcessData, outputParameterChanges), 48u);
  EXPECT_EQ(offsetof(ProcessData, inputEvents), 56u);
  EXPECT_EQ(offsetof(ProcessData, outputEvents), 64u);
  EXPECT_EQ(offsetof(ProcessData, processContext), 72u);
  EXPECT_EQ(sizeof(ProcessContext), 112u);
  EXPECT_EQ(offsetof(ProcessContext, sampleRate), 8u);
  EXPECT_EQ(offsetof(ProcessContext, projectTimeMusic), 40u);
  EXPECT_EQ(offsetof(ProcessContext, barPositionMusic), 48u);
  EXPECT_EQ(offsetof(ProcessContext, cycleStartMusic), 56u);
  EXPECT_EQ(offsetof(ProcessContext, cycleEndMusic), 64u);
  EXPECT_EQ(offsetof(ProcessContext, tempo), 72u);
  EXPECT_EQ(offsetof(ProcessContext, timeSigNumerator), 80u);
  EXPECT_EQ(offsetof(ProcessContext, timeSigDenominator), 84u);
  EXPECT_EQ(offsetof(ProcessContext, chord), 88u);
  EXPECT_EQ(offsetof(ProcessContext, frameRate), 96u);
  // The last field ends at 108; the size of 112 comes from tail padding, because the record
  // contains doubles and must be a multiple of eight.
  EXPECT_EQ(offsetof(ProcessContext, samplesToNextClock), 104u);
  EXPECT_EQ(ProcessContext::kPlaying, 2u);
  EXPECT_EQ(ProcessContext::kCycleActive, 4u);
  // These four validity bits have the same values as their VST 2 counterparts, whose sum the VST 2
  // test pins as 0x2E00.
  EXPECT_EQ(ProcessContext::kProjectTimeMusicValid, 0x200u);
  EXPECT_EQ(ProcessContext::kTempoValid, 0x400u);
  EXPECT_EQ(ProcessContext::kBarPositionValid, 0x800u);
  EXPECT_EQ(ProcessContext::kTimeSigValid, 0x2000u);
}

TEST(Vst3AbiTest, EventRecordIs48BytesWithTheNoteFieldsWhereHostsReadThem) {
  EXPECT_EQ(sizeof(Event), 48u);
  EXPECT_EQ(offsetof(Event, sampleOffset), 4u);
  EXPECT_EQ(offsetof(Event, ppqPosition), 8u);
  EXPECT_EQ(offsetof(Event, flags), 16u);
  EXPECT_EQ(offsetof(Event, type), 18u);
  // type ends at 20 and the event payload starts at the next multiple of eight. That leaves 48 -
  // 24 = 24 bytes, shared by all the event kinds.
  EXPECT_EQ(offsetof(Event, noteOn), 24u);
  // Offsets in the payload records count from the start of the payload, so a host finds the pitch
  // of a note-on at 24 + 2 = 26 of the whole event.
  EXPECT_EQ(offsetof(NoteOnEvent, pitch), 2u);
  EXPECT_EQ(offsetof(NoteOnEvent, tuning), 4u);
  EXPECT_EQ(offsetof(NoteOnEvent, velocity), 8u);
  EXPECT_EQ(offsetof(NoteOnEvent, length), 12u);
  EXPECT_EQ(offsetof(NoteOnEvent, noteId), 16u);
  // The velocity sits at 4 here but at 8 in NoteOnEvent, where 4 holds the tuning. The type must
  // therefore be read before any payload field.
  EXPECT_EQ(offsetof(NoteOffEvent, velocity), 4u);
  EXPECT_EQ(offsetof(NoteOffEvent, noteId), 8u);
  EXPECT_EQ(offsetof(NoteOffEvent, tuning), 12u);
  EXPECT_EQ(offsetof(DataEvent, bytes), 8u);
  EXPECT_EQ(Event::kNoteOnEvent, 0);
  EXPECT_EQ(Event::kNoteOffEvent, 1);
  EXPECT_EQ(Event::kDataEvent, 2);
}

TEST(Vst3AbiTest, ResultCodesSpeakersAndRestartFlagsHaveTheirLinuxValues) {
  // kResultOk and kResultTrue share the value 0, so code cannot tell them apart. kResultFalse is
  // 1, so testing a result for non-zero treats a plain "no" like an error.
  const struct {
    tresult code;
    int value;
  } codes[] = {{kNoInterface, -1},  {kResultOk, 0},        {kResultTrue, 0},
               {kResultFalse, 1},   {kInvalidArgument, 2}, {kNotImplemented, 3},
               {kInternalError, 4}, {kNotInitialized, 5},  {kOutOfMemory, 6}};
  for (const auto& c : codes) EXPECT_EQ(c.code, c.value);
  EXPECT_EQ(speaker::kStereo, 3u);
  EXPECT_EQ(speaker::kMono, 0x80000u);
  EXPECT_EQ(speaker::k80Music, 0x737u);
  // An arrangement is a bit mask with one bit for each speaker, and the count is the number of set
  // bits: 0x737 has 3 + 2 + 3 = 8. kMono is one high bit, so its count is 1 however large its
  // value is.
  EXPECT_EQ(SpeakerCount(speaker::k80Music), 8);
  EXPECT_EQ(SpeakerCount(speaker::kMono), 1);
  EXPECT_EQ(kLatencyChanged, 8);
  // MIDI controller numbers end at 127; pitch bend is given a number above them so that it can
  // pass through the same mapping.
  EXPECT_EQ(kPitchBend, 129);
}

TEST(Vst3AbiTest, InterfaceIdentifiersAreTheFourWordsBigEndian) {
  // Each word of the identifier is stored with its highest byte first, whatever the byte order of
  // the machine: the word 0xE831FF31 becomes E8 31 FF 31. Hosts compare the 16 bytes, not the
  // words.
  const unsigned char component[16] = {0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01,
                                       0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
  EXPECT_EQ(std::memcmp(IComponent::iid.bytes, component, 16), 0);
  const unsigned char unknown[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  EXPECT_EQ(std::memcmp(FUnknown::iid.bytes, unknown, 16), 0);
  EXPECT_TRUE(SameID(IAudioProcessor::iid.bytes, MakeID(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D)));
  EXPECT_FALSE(SameID(IEditController::iid.bytes, IEditController2::iid));
  // A null identifier must compare as different and must not be read.
  EXPECT_FALSE(SameID(nullptr, IEditController2::iid));
}

TEST(Vst3AbiTest, TheViewsRecordsTypesAndIdentifiersAreTheHostsOnes) {
  EXPECT_EQ(sizeof(ViewRect), 16u);
  EXPECT_EQ(offsetof(ViewRect, top), 4u);
  EXPECT_EQ(offsetof(ViewRect, right), 8u);
  EXPECT_EQ(offsetof(ViewRect, bottom), 12u);
  // Compared by content, since a host passes its own copy of the text and not this pointer.
  EXPECT_STREQ(kPlatformTypeX11EmbedWindowID, "X11EmbedWindowID");
  EXPECT_STREQ(kPlatformTypeHWND, "HWND");
  EXPECT_STREQ(kPlatformTypeNSView, "NSView");
  EXPECT_EQ(sizeof(FileDescriptor), 4u);
  EXPECT_EQ(sizeof(TimerInterval), 8u);
  const unsigned char view[16] = {0x5B, 0xC3, 0x25, 0x07, 0xD0, 0x60, 0x49, 0xEA,
                                  0xA6, 0x15, 0x1B, 0x52, 0x2B, 0x75, 0x5B, 0x29};
  EXPECT_EQ(std::memcmp(IPlugView::iid.bytes, view, 16), 0);
  // Each row holds an identifier as its four words, and the loops below compare it byte by byte.
  const struct {
    const InterfaceID& id;
    uint32 words[4];
  } ids[] = {
      {IPlugFrame::iid, {0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3}},
      {IRunLoop::iid, {0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389}},
      {IEventHandler::iid, {0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983}},
      {ITimerHandler::iid, {0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9}},
  };
  for (const auto& c : ids) {
    // Byte i of a word is taken from the top down: for 0x367FAF01 the shifts 24, 16, 8 and 0 give
    // 36, 7F, AF and 01. The cast keeps a stored byte such as 0xAF at 175, because a signed char
    // would compare as -81. The printed w tells which word differs.
    for (int w = 0; w < 4; ++w)
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<unsigned char>(c.id.bytes[w * 4 + i]), (c.words[w] >> (24 - 8 * i)) & 0xFF) << w;
  }
}

// --- vtable order -------------------------------------------------------------
// Each recorder's functions note their slot number; calling through the raw
// vtable at a known slot, as a host's compiled code does, must reach it.

namespace {

// Calls entry number slot of an object's vtable without using the interface declaration. This
// depends on the Linux C++ ABI, where an object with virtual functions starts with a pointer to
// its table and the object pointer is passed as a hidden first argument.
template <typename R, typename... A>
R CallSlot(void* object, int slot, A... args) {
  using Function = R (*)(void*, A...);
  // Reads the first word of the object, which is the table of the subobject that the pointer
  // designates. A class with several interface bases has one such word for each base, so the
  // caller must pass a pointer already converted to the wanted interface.
  void** table = *static_cast<void***>(object);
  // The same pointer is handed on as the object, because entries of a secondary base adjust it
  // from that base back to the full object before the body runs.
  return reinterpret_cast<Function>(table[slot])(object, args...);
}

// Forms the whole body of an override: it stores its number and returns an empty value, which is
// zero or null for every return type used with it. The name last is looked up in the class, so it
// works with the Base member as well as with a recorder's own.
#define VST3_SLOT(n) \
  {                  \
    last = n;        \
    return {};       \
  }

// Holds the last recorded number for recorders with a single interface. It has no virtual
// functions, so it adds no table; -1 means that nothing was recorded, as no slot is negative.
struct Base {
  int last = -1;
};

// The position of an override in this class has no effect on the table. The slot comes from the
// order of declaration in the interface and its bases, and the number in the body is where a host
// expects it. The first three belong to FUnknown in every recorder.
struct ComponentRecorder : IComponent, Base {
  tresult queryInterface(const TUID, void**) override VST3_SLOT(0);
  uint32 addRef() override VST3_SLOT(1);
  uint32 release() override VST3_SLOT(2);
  tresult initialize(FUnknown*) override VST3_SLOT(3);
  tresult terminate() override VST3_SLOT(4);
  tresult getControllerClassId(TUID) override VST3_SLOT(5);
  tresult setIoMode(IoMode) override VST3_SLOT(6);
  int32 getBusCount(MediaType, BusDirection) override VST3_SLOT(7);
  tresult getBusInfo(MediaType, BusDirection, int32, BusInfo&) override VST3_SLOT(8);
  tresult getRoutingInfo(RoutingInfo&, RoutingInfo&) override VST3_SLOT(9);
  tresult activateBus(MediaType, BusDirection, int32, TBool) override VST3_SLOT(10);
  tresult setActive(TBool) override VST3_SLOT(11);
  // The state calls sit at 12 and 13 here, but at 6 and 7 in the controller, so the two interfaces
  // cannot stand in for each other by slot.
  tresult setState(IBStream*) override VST3_SLOT(12);
  tresult getState(IBStream*) override VST3_SLOT(13);
};

struct ProcessorRecorder : IAudioProcessor, Base {
  tresult queryInterface(const TUID, void**) override VST3_SLOT(0);
  uint32 addRef() override VST3_SLOT(1);
  uint32 release() override VST3_SLOT(2);
  tresult setBusArrangements(SpeakerArrangement*, int32, SpeakerArrangement*, int32) override VST3_SLOT(3);
  tresult getBusArrangement(BusDirection, int32, SpeakerArrangement&) override VST3_SLOT(4);
  tresult canProcessSampleSize(int32) override VST3_SLOT(5);
  uint32 getLatencySamples() override VST3_SLOT(6);
  tresult setupProcessing(ProcessSetup&) override VST3_SLOT(7);
  tresult setProcessing(TBool) override VST3_SLOT(8);
  tresult process(ProcessData&) override VST3_SLOT(9);
  uint32 getTailSamples() override VST3_SLOT(10);
};

struct ControllerRecorder : IEditController, Base {
  tresult queryInterface(const TUID, void**) override VST3_SLOT(0);
  uint32 addRef() override VST3_SLOT(1);
  uint32 release() override VST3_SLOT(2);
  tresult initialize(FUnknown*) override VST3_SLOT(3);
  tresult terminate() override VST3_SLOT(4);
  tresult setComponentState(IBStream*) override VST3_SLOT(5);
  tresult setState(IBStream*) override VST3_SLOT(6);
  tresult getState(IBStream*) override VST3_SLOT(7);
  int32 getParameterCount() override VST3_SLOT(8);
  tresult getParameterInfo(int32, ParameterInfo&) override VST3_SLOT(9);
  tresult getParamStringByValue(ParamID, ParamValue, String128) override VST3_SLOT(10);
  tresult getParamValueByString(ParamID, TChar*, ParamValue&) override VST3_SLOT(11);
  // This one and the next two return a floating-point value, which the empty braces turn into 0.0.
  // The slot check ignores results, so only the recorded number counts.
  ParamValue normalizedParamToPlain(ParamID, ParamValue) override VST3_SLOT(12);
  ParamValue plainParamToNormalized(ParamID, ParamValue) override VST3_SLOT(13);
  ParamValue getParamNormalized(ParamID) override VST3_SLOT(14);
  tresult setParamNormalized(ParamID, ParamValue) override VST3_SLOT(15);
  tresult setComponentHandler(IComponentHandler*) override VST3_SLOT(16);
  IPlugView* createView(FIDString) override VST3_SLOT(17);
};

// The factory interfaces extend one another, each newer one adding its functions after those it
// inherits. Slots 0 to 6 must therefore stay as they are for hosts that know only the oldest
// factory.
struct FactoryRecorder : IPluginFactory3, Base {
  tresult queryInterface(const TUID, void**) override VST3_SLOT(0);
  uint32 addRef() override VST3_SLOT(1);
  uint32 release() override VST3_SLOT(2);
  tresult getFactoryInfo(PFactoryInfo*) override VST3_SLOT(3);
  int32 countClasses() override VST3_SLOT(4);
  tresult getClassInfo(int32, PClassInfo*) override VST3_SLOT(5);
  tresult createInstance(FIDString, FIDString, void**) override VST3_SLOT(6);
  tresult getClassInfo2(int32, PClassInfo2*) override VST3_SLOT(7);
  tresult getClassInfoUnicode(int32, PClassInfoW*) override VST3_SLOT(8);
  tresult setHostContext(FUnknown*) override VST3_SLOT(9);
};

struct UnitRecorder : IUnitInfo, Base {
  tresult queryInterface(const TUID, void**) override VST3_SLOT(0);
  uint32 addRef() override VST3_SLOT(1);
  uint32 release() override VST3_SLOT(2);
  int32 getUnitCount() override VST3_SLOT(3);
  tresult getUnitInfo(int32, UnitInfo&) override VST3_SLOT(4);
  int32 getProgramListCount() override VST3_SLOT(5);
  tresult getProgramListInfo(int32, ProgramListInfo&) override VST3_SLOT(6);
  tresult getProgramName(ProgramListID, int32, String128) override VST3_SLOT(7);
  tresult getProgramInfo(ProgramListID, int32, const char8*, String128) override VST3_SLOT(8);
  tresult hasProgramPitchNames(ProgramListID, int32) override VST3_SLOT(9);
  tresult getProgramPitchName(ProgramListID, int32, int16, String128) override VST3_SLOT(10);
  UnitID getSelectedUnit() override VST3_SLOT(11);
  tresult selectUnit(UnitID) override VST3_SLOT(12);
  tresult getUnitByBus(MediaType, BusDirection, int32, int32, UnitID&) override VST3_SLOT(13);
  tresult setUnitProgramData(int32, int32, IBStream*) override VST3_SLOT(14);
};

// One object implements five interfaces and so carries five tables, each starting again at slot 0.
// To tell them apart, the numbers are grouped: the functions from slot 3 on record 3, 13, 23, 33
// or 43 upwards, depending on the interface. A call that lands in the wrong table then shows a
// number from another group.
struct HostSideRecorder : IBStream, IParamValueQueue, IParameterChanges, IEventList, IComponentHandler {
  int last = -1;
  // FUnknown's three are shared by all five tables.
  tresult queryInterface(const TUID, void**) override VST3_SLOT(0);
  uint32 addRef() override VST3_SLOT(1);
  uint32 release() override VST3_SLOT(2);
  tresult read(void*, int32, int32*) override VST3_SLOT(3);
  tresult write(void*, int32, int32*) override VST3_SLOT(4);
  tresult seek(int64, int32, int64*) override VST3_SLOT(5);
  tresult tell(int64*) override VST3_SLOT(6);
  // Records 13 although it is slot 3 of its own table; ExpectSlots is given 13 as the start of
  // this group and does the conversion.
  ParamID getParameterId() override VST3_SLOT(13);
  int32 getPointCount() override VST3_SLOT(14);
  tresult getPoint(int32, int32&, ParamValue&) override VST3_SLOT(15);
  tresult addPoint(int32, ParamValue, int32&) override VST3_SLOT(16);
  int32 getParameterCount() override VST3_SLOT(23);
  IParamValueQueue* getParameterData(int32) override VST3_SLOT(24);
  IParamValueQueue* addParameterData(const ParamID&, int32&) override VST3_SLOT(25);
  int32 getEventCount() override VST3_SLOT(33);
  tresult getEvent(int32, Event&) override VST3_SLOT(34);
  tresult addEvent(Event&) override VST3_SLOT(35);
  tresult beginEdit(ParamID) override VST3_SLOT(43);
  tresult performEdit(ParamID, ParamValue) override VST3_SLOT(44);
  tresult endEdit(ParamID) override VST3_SLOT(45);
  tresult restartComponent(int32) override VST3_SLOT(46);
};

// The same scheme for three short interfaces, with groups that start at 3, 13 and 23.
struct SmallRecorder : IEditController2, IMidiMapping, IConnectionPoint {
  int last = -1;
  tresult queryInterface(const TUID, void**) override VST3_SLOT(0);
  uint32 addRef() override VST3_SLOT(1);
  uint32 release() override VST3_SLOT(2);
  tresult setKnobMode(KnobMode) override VST3_SLOT(3);
  tresult openHelp(TBool) override VST3_SLOT(4);
  tresult openAboutBox(TBool) override VST3_SLOT(5);
  tresult getMidiControllerAssignment(int32, int16, CtrlNumber, ParamID&) override VST3_SLOT(13);
  tresult connect(IConnectionPoint*) override VST3_SLOT(23);
  tresult disconnect(IConnectionPoint*) override VST3_SLOT(24);
  tresult notify(IMessage*) override VST3_SLOT(25);
};

// Twelve functions of its own follow the three inherited ones, so the view's table has 15 entries.
// The resize calls are spread over it: getSize and onSize at 9 and 10, canResize and
// checkSizeConstraint at 13 and 14.
struct ViewRecorder : IPlugView, Base {
  tresult queryInterface(const TUID, void**) override VST3_SLOT(0);
  uint32 addRef() override VST3_SLOT(1);
  uint32 release() override VST3_SLOT(2);
  tresult isPlatformTypeSupported(FIDString) override VST3_SLOT(3);
  tresult attached(void*, FIDString) override VST3_SLOT(4);
  tresult removed() override VST3_SLOT(5);
  tresult onWheel(float) override VST3_SLOT(6);
  tresult onKeyDown(char16, int16, int16) override VST3_SLOT(7);
  tresult onKeyUp(char16, int16, int16) override VST3_SLOT(8);
  tresult getSize(ViewRect*) override VST3_SLOT(9);
  tresult onSize(ViewRect*) override VST3_SLOT(10);
  tresult onFocus(TBool) override VST3_SLOT(11);
  tresult setFrame(IPlugFrame*) override VST3_SLOT(12);
  tresult canResize() override VST3_SLOT(13);
  tresult checkSizeConstraint(ViewRect*) override VST3_SLOT(14);
};

// A separate body for functions that return void, where returning empty braces would not compile.
#define VST3_VOID_SLOT(n) \
  { last = n; }

// Four interfaces in one object again, with groups from 3, 13, 23 and 33. The two handler
// interfaces add just one function each, so 23 and 33 are the only numbers in their groups.
struct FrameSideRecorder : IPlugFrame, IRunLoop, IEventHandler, ITimerHandler {
  int last = -1;
  tresult queryInterface(const TUID, void**) override VST3_SLOT(0);
  uint32 addRef() override VST3_SLOT(1);
  uint32 release() override VST3_SLOT(2);
  tresult resizeView(IPlugView*, ViewRect*) override VST3_SLOT(3);
  tresult registerEventHandler(IEventHandler*, FileDescriptor) override VST3_SLOT(13);
  tresult unregisterEventHandler(IEventHandler*) override VST3_SLOT(14);
  tresult registerTimer(ITimerHandler*, TimerInterval) override VST3_SLOT(15);
  tresult unregisterTimer(ITimerHandler*) override VST3_SLOT(16);
  void onFDIsSet(FileDescriptor) override VST3_VOID_SLOT(23);
  void onTimer() override VST3_VOID_SLOT(33);
};

#undef VST3_VOID_SLOT
#undef VST3_SLOT

// Calls every slot from 0 to count - 1 of one table with a null or zero
// argument list that fits no particular signature: the functions take
// only scalars and pointers, so each reads its registers and records.
template <typename Recorder>
void ExpectSlots(void* table, Recorder& recorder, int count, int first) {
  for (int slot = 0; slot < count; ++slot) {
    // Cleared before every call, so that an entry which records nothing cannot pass with the
    // number left by the slot before it.
    recorder.last = -1;
    // The result is dropped, so reading it as an integer does no harm even for entries that return
    // a floating-point value or nothing.
    CallSlot<std::intptr_t>(table, slot, std::intptr_t(0), std::intptr_t(0), std::intptr_t(0), std::intptr_t(0));
    // Slots 0 to 2 are the shared FUnknown functions and record their own number. Later slots
    // count on from first: with first = 23, slot 5 must record 23 + 5 - 3 = 25.
    EXPECT_EQ(recorder.last, slot < 3 ? slot : first + slot - 3) << "slot " << slot;
  }
}

}  // namespace

// Each count includes the three FUnknown entries, so 14 for the component means eleven functions
// of its own. A function added to a recorded interface needs an override, a number and a larger
// count here. A virtual destructor in an interface would also take table entries and shift
// everything declared after it.
TEST(Vst3AbiTest, EveryInterfaceKeepsTheHostsVtableOrder) {
  ComponentRecorder component;
  ExpectSlots(static_cast<IComponent*>(&component), component, 14, 3);
  ProcessorRecorder processor;
  ExpectSlots(static_cast<IAudioProcessor*>(&processor), processor, 11, 3);
  ControllerRecorder controller;
  ExpectSlots(static_cast<IEditController*>(&controller), controller, 18, 3);
  FactoryRecorder factory;
  ExpectSlots(static_cast<IPluginFactory3*>(&factory), factory, 10, 3);
  UnitRecorder unit;
  ExpectSlots(static_cast<IUnitInfo*>(&unit), unit, 15, 3);

  HostSideRecorder host;
  // The cast selects the table. Converting the plain object address to void* would give the start
  // of the object each time, and so the first interface's table in all five calls.
  ExpectSlots(static_cast<IBStream*>(&host), host, 7, 3);
  // Seven entries with the group start 13: slots 3 to 6 must record 13 to 16.
  ExpectSlots(static_cast<IParamValueQueue*>(&host), host, 7, 13);
  ExpectSlots(static_cast<IParameterChanges*>(&host), host, 6, 23);
  ExpectSlots(static_cast<IEventList*>(&host), host, 6, 33);
  ExpectSlots(static_cast<IComponentHandler*>(&host), host, 7, 43);

  SmallRecorder small;
  ExpectSlots(static_cast<IEditController2*>(&small), small, 6, 3);
  // The smallest table of this object: three shared entries and one function, which must record
  // 13.
  ExpectSlots(static_cast<IMidiMapping*>(&small), small, 4, 13);
  ExpectSlots(static_cast<IConnectionPoint*>(&small), small, 6, 23);

  ViewRecorder view;
  ExpectSlots(static_cast<IPlugView*>(&view), view, 15, 3);
  FrameSideRecorder frame;
  ExpectSlots(static_cast<IPlugFrame*>(&frame), frame, 4, 3);
  ExpectSlots(static_cast<IRunLoop*>(&frame), frame, 7, 13);
  ExpectSlots(static_cast<IEventHandler*>(&frame), frame, 4, 23);
  // Four entries again, with onTimer at slot 3 recording 33.
  ExpectSlots(static_cast<ITimerHandler*>(&frame), frame, 4, 33);
}
