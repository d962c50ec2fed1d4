/*
 * Pins the binary interface of the VST 2 declarations: record sizes, field offsets, flag masks,
 * opcodes, key numbers and text lengths. The layout tests compare sizeof and offsetof with literal
 * byte counts, and the number tests walk tables that pair a constant with its expected value.
 * Nothing here calls a plug-in or a host; the expected side is written out by hand, so a change in
 * the header cannot change both sides at once.
 */
#include "platform/vst2/vst2_abi.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <utility>

namespace vst2abi = vellisant::platform::vst2;

// Sizes and offsets a 64-bit Linux host compiles against; any drift breaks
// every host silently, so they are pinned here as numbers.
TEST(Vst2AbiTest, TheEffectRecordHasTheHostsLayout) {
  // The tail field future starts at 136, so it accounts for the last 56 of the 192 bytes. The
  // total matters as well as the offsets, because a field appended after future would move no
  // offset and show only here.
  EXPECT_EQ(sizeof(vst2abi::AEffect), 192u);
  EXPECT_EQ(offsetof(vst2abi::AEffect, magic), 0u);
  // The magic number takes four bytes and the pointer after it needs eight-byte alignment, so
  // bytes 4 to 7 are padding. A 32-bit build would place this field at 4 and fail.
  EXPECT_EQ(offsetof(vst2abi::AEffect, dispatcher), 8u);
  EXPECT_EQ(offsetof(vst2abi::AEffect, process), 16u);
  EXPECT_EQ(offsetof(vst2abi::AEffect, setParameter), 24u);
  EXPECT_EQ(offsetof(vst2abi::AEffect, getParameter), 32u);
  // From here five four-byte fields follow one another at 40, 44, 48, 52 and 56. The last ends at
  // 60, and four bytes of padding bring the pointer-sized reserved1 to 64.
  EXPECT_EQ(offsetof(vst2abi::AEffect, numPrograms), 40u);
  EXPECT_EQ(offsetof(vst2abi::AEffect, numParams), 44u);
  EXPECT_EQ(offsetof(vst2abi::AEffect, numInputs), 48u);
  EXPECT_EQ(offsetof(vst2abi::AEffect, numOutputs), 52u);
  EXPECT_EQ(offsetof(vst2abi::AEffect, flags), 56u);
  EXPECT_EQ(offsetof(vst2abi::AEffect, reserved1), 64u);
  EXPECT_EQ(offsetof(vst2abi::AEffect, reserved2), 72u);
  EXPECT_EQ(offsetof(vst2abi::AEffect, initialDelay), 80u);
  EXPECT_EQ(offsetof(vst2abi::AEffect, realQualities), 84u);
  EXPECT_EQ(offsetof(vst2abi::AEffect, offQualities), 88u);
  EXPECT_EQ(offsetof(vst2abi::AEffect, ioRatio), 92u);
  EXPECT_EQ(offsetof(vst2abi::AEffect, object), 96u);
  EXPECT_EQ(offsetof(vst2abi::AEffect, user), 104u);
  EXPECT_EQ(offsetof(vst2abi::AEffect, uniqueID), 112u);
  EXPECT_EQ(offsetof(vst2abi::AEffect, version), 116u);
  // uniqueID and version fill bytes 112 to 119, so this function pointer is aligned at 120 without
  // padding.
  EXPECT_EQ(offsetof(vst2abi::AEffect, processReplacing), 120u);
  EXPECT_EQ(offsetof(vst2abi::AEffect, processDoubleReplacing), 128u);
  EXPECT_EQ(offsetof(vst2abi::AEffect, future), 136u);
  EXPECT_EQ(vst2abi::kEffectMagic, 0x56737450);  // "VstP"
}

TEST(Vst2AbiTest, TimeInfoAndEventRecordsHaveTheHostsLayout) {
  // The flags at 84 are the last four bytes of the 88, so the record has no tail padding. The
  // eight-byte time fields come first and the four-byte ones start at 64.
  EXPECT_EQ(sizeof(vst2abi::VstTimeInfo), 88u);
  EXPECT_EQ(offsetof(vst2abi::VstTimeInfo, ppqPos), 24u);
  EXPECT_EQ(offsetof(vst2abi::VstTimeInfo, barStartPos), 40u);
  EXPECT_EQ(offsetof(vst2abi::VstTimeInfo, cycleEndPos), 56u);
  EXPECT_EQ(offsetof(vst2abi::VstTimeInfo, timeSigNumerator), 64u);
  EXPECT_EQ(offsetof(vst2abi::VstTimeInfo, flags), 84u);
  // The request masks of the processing call and of incoming MIDI.
  EXPECT_EQ(vst2abi::kVstTransportChanged | vst2abi::kVstTransportPlaying | vst2abi::kVstTransportCycleActive |
                vst2abi::kVstAutomationWriting | vst2abi::kVstAutomationReading | vst2abi::kVstPpqPosValid |
                vst2abi::kVstTempoValid | vst2abi::kVstBarsValid | vst2abi::kVstCyclePosValid |
                vst2abi::kVstTimeSigValid,
            0x3EC7);
  // The sum of four single bits: 0x200 + 0x400 + 0x800 + 0x2000 = 0x2E00. Each of them is also
  // part of the wider mask above, which adds the transport, automation and cycle bits.
  EXPECT_EQ(vst2abi::kVstPpqPosValid | vst2abi::kVstTempoValid | vst2abi::kVstBarsValid | vst2abi::kVstTimeSigValid,
            0x2E00);

  // Both records have the same size because a MIDI event travels through the event list behind a
  // pointer to the general record; the receiver looks at the type before it reads the MIDI fields.
  EXPECT_EQ(sizeof(vst2abi::VstEvent), 32u);
  EXPECT_EQ(sizeof(vst2abi::VstMidiEvent), 32u);
  EXPECT_EQ(offsetof(vst2abi::VstMidiEvent, deltaFrames), 8u);
  EXPECT_EQ(offsetof(vst2abi::VstMidiEvent, noteLength), 16u);
  // The four MIDI bytes occupy 24 to 27, so detune follows directly at 28 and the release velocity
  // at 29.
  EXPECT_EQ(offsetof(vst2abi::VstMidiEvent, midiData), 24u);
  EXPECT_EQ(offsetof(vst2abi::VstMidiEvent, detune), 28u);
  EXPECT_EQ(offsetof(vst2abi::VstMidiEvent, noteOffVelocity), 29u);
  EXPECT_EQ(offsetof(vst2abi::VstEvents, reserved), 8u);
  // The array of event pointers begins after the count, its padding and the reserved word: 4 + 4 +
  // 8 = 16. A host fills in as many pointers as the count says, so this offset decides where the
  // first one is read.
  EXPECT_EQ(offsetof(vst2abi::VstEvents, events), 16u);
}

TEST(Vst2AbiTest, PinParameterSpeakerAndRectangleRecordsHaveTheHostsLayout) {
  EXPECT_EQ(sizeof(vst2abi::VstPinProperties), 128u);
  // A 64-byte label comes first, which agrees with kVstMaxLabelLen, pinned as 64 in the last test.
  EXPECT_EQ(offsetof(vst2abi::VstPinProperties, flags), 64u);
  EXPECT_EQ(offsetof(vst2abi::VstPinProperties, arrangementType), 68u);
  EXPECT_EQ(offsetof(vst2abi::VstPinProperties, shortLabel), 72u);
  EXPECT_EQ(sizeof(vst2abi::VstParameterProperties), 152u);
  // The 64-byte label runs from 12 to 75, and the flags follow at 76 with no gap.
  EXPECT_EQ(offsetof(vst2abi::VstParameterProperties, label), 12u);
  EXPECT_EQ(offsetof(vst2abi::VstParameterProperties, flags), 76u);
  EXPECT_EQ(offsetof(vst2abi::VstParameterProperties, shortLabel), 96u);
  EXPECT_EQ(offsetof(vst2abi::VstParameterProperties, displayIndex), 104u);
  EXPECT_EQ(offsetof(vst2abi::VstParameterProperties, categoryLabel), 112u);
  EXPECT_EQ(sizeof(vst2abi::VstSpeakerProperties), 112u);
  EXPECT_EQ(offsetof(vst2abi::VstSpeakerProperties, name), 16u);
  EXPECT_EQ(offsetof(vst2abi::VstSpeakerProperties, type), 80u);
  // An eight-byte header and eight speaker records stored in place: 8 + 8 * 112 = 904 bytes.
  EXPECT_EQ(sizeof(vst2abi::VstSpeakerArrangement), 8u + 8u * 112u);
  EXPECT_EQ(offsetof(vst2abi::VstSpeakerArrangement, speakers), 8u);
  EXPECT_EQ(sizeof(vst2abi::ERect), 8u);
  EXPECT_EQ(offsetof(vst2abi::ERect, right), 6u);
  // The one-byte virt and modifier end at byte 6; two bytes of padding round the record up to 8, a
  // multiple of its four-byte alignment.
  EXPECT_EQ(sizeof(vst2abi::VstKeyCode), 8u);
  EXPECT_EQ(offsetof(vst2abi::VstKeyCode, virt), 4u);
  EXPECT_EQ(offsetof(vst2abi::VstKeyCode, modifier), 5u);
}

// What the editor's keys carry: the virtual keys by number, the modifier
// bits and the editor opcodes.
TEST(Vst2AbiTest, EditorOpcodesAndVirtualKeysHaveTheHostsNumbers) {
  // The rows mix opcodes, an effect flag, virtual keys and modifier bits, so a number may recur: 1
  // is effFlagsHasEditor, VKEY_BACK and MODIFIER_SHIFT. The modifiers are single bits that can be
  // combined, shift with control giving 1 + 8 = 9.
  const std::pair<std::int32_t, std::int32_t> numbers[] = {
      {vst2abi::effEditGetRect, 13},
      {vst2abi::effEditOpen, 14},
      {vst2abi::effEditClose, 15},
      {vst2abi::effEditIdle, 19},
      {vst2abi::effEditKeyDown, 59},
      {vst2abi::effEditKeyUp, 60},
      {vst2abi::effSetEditKnobMode, 61},
      {vst2abi::effFlagsHasEditor, 1},
      {vst2abi::VKEY_BACK, 1},
      {vst2abi::VKEY_TAB, 2},
      {vst2abi::VKEY_RETURN, 4},
      {vst2abi::VKEY_ESCAPE, 6},
      {vst2abi::VKEY_SPACE, 7},
      {vst2abi::VKEY_NEXT, 8},
      {vst2abi::VKEY_END, 9},
      {vst2abi::VKEY_HOME, 10},
      {vst2abi::VKEY_LEFT, 11},
      {vst2abi::VKEY_UP, 12},
      {vst2abi::VKEY_RIGHT, 13},
      {vst2abi::VKEY_DOWN, 14},
      {vst2abi::VKEY_PAGEUP, 15},
      {vst2abi::VKEY_PAGEDOWN, 16},
      {vst2abi::VKEY_PRINT, 18},
      {vst2abi::VKEY_ENTER, 19},
      {vst2abi::VKEY_INSERT, 21},
      {vst2abi::VKEY_DELETE, 22},
      {vst2abi::VKEY_HELP, 23},
      {vst2abi::VKEY_NUMPAD0, 24},
      {vst2abi::VKEY_F1, 40},
      {vst2abi::VKEY_F12, 51},
      {vst2abi::VKEY_EQUALS, 57},
      {vst2abi::MODIFIER_SHIFT, 1},
      {vst2abi::MODIFIER_ALTERNATE, 2},
      {vst2abi::MODIFIER_COMMAND, 4},
      {vst2abi::MODIFIER_CONTROL, 8},
  };
  for (const auto& [value, number] : numbers) EXPECT_EQ(value, number);
}

// The numbers both sides send: a wrong one reaches the wrong service.
TEST(Vst2AbiTest, OpcodeNumbersAndFieldSizesAreTheHostsOnes) {
  // Requests from the host to the effect. The table further down holds those in the other
  // direction, and the two number ranges overlap: 13 is effEditGetRect here but
  // audioMasterIOChanged there, so a number has a meaning only together with its direction.
  const std::pair<std::int32_t, std::int32_t> effect[] = {
      {vst2abi::effOpen, 0},
      {vst2abi::effClose, 1},
      {vst2abi::effGetParamLabel, 6},
      {vst2abi::effGetParamDisplay, 7},
      {vst2abi::effGetParamName, 8},
      {vst2abi::effSetSampleRate, 10},
      {vst2abi::effSetBlockSize, 11},
      {vst2abi::effMainsChanged, 12},
      {vst2abi::effEditGetRect, 13},
      {vst2abi::effGetChunk, 23},
      {vst2abi::effSetChunk, 24},
      {vst2abi::effProcessEvents, 25},
      {vst2abi::effCanBeAutomated, 26},
      {vst2abi::effGetInputProperties, 33},
      {vst2abi::effGetOutputProperties, 34},
      {vst2abi::effGetPlugCategory, 35},
      {vst2abi::effSetSpeakerArrangement, 42},
      {vst2abi::effGetEffectName, 45},
      {vst2abi::effGetVendorString, 47},
      {vst2abi::effGetProductString, 48},
      {vst2abi::effGetVendorVersion, 49},
      {vst2abi::effCanDo, 51},
      {vst2abi::effGetTailSize, 52},
      {vst2abi::effGetVstVersion, 58},
      {vst2abi::effGetSpeakerArrangement, 69},
      {vst2abi::effStartProcess, 71},
      {vst2abi::effStopProcess, 72},
  };
  for (const auto& [opcode, number] : effect) EXPECT_EQ(opcode, number);
  const std::pair<std::int32_t, std::int32_t> host[] = {
      {vst2abi::audioMasterAutomate, 0},    {vst2abi::audioMasterVersion, 1},       {vst2abi::audioMasterWantMidi, 6},
      {vst2abi::audioMasterGetTime, 7},     {vst2abi::audioMasterProcessEvents, 8}, {vst2abi::audioMasterIOChanged, 13},
      {vst2abi::audioMasterSizeWindow, 15},
  };
  for (const auto& [opcode, number] : host) EXPECT_EQ(opcode, number);
  EXPECT_EQ(vst2abi::kVstMaxEffectNameLen, 32);
  EXPECT_EQ(vst2abi::kVstMaxVendorStrLen, 64);
  EXPECT_EQ(vst2abi::kVstMaxProductStrLen, 64);
  EXPECT_EQ(vst2abi::kVstMaxLabelLen, 64);
  EXPECT_EQ(vst2abi::kVstExtMaxParamStrLen, 32);
}
