#include "platform/vst2/vst2_abi.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <utility>

namespace vst2 = vellisant::platform::vst2;

// Sizes and offsets a 64-bit Linux host compiles against; any drift breaks
// every host silently, so they are pinned here as numbers.
TEST(Vst2AbiTest, TheEffectRecordHasTheHostsLayout) {
  EXPECT_EQ(sizeof(vst2::AEffect), 192u);
  EXPECT_EQ(offsetof(vst2::AEffect, magic), 0u);
  EXPECT_EQ(offsetof(vst2::AEffect, dispatcher), 8u);
  EXPECT_EQ(offsetof(vst2::AEffect, process), 16u);
  EXPECT_EQ(offsetof(vst2::AEffect, setParameter), 24u);
  EXPECT_EQ(offsetof(vst2::AEffect, getParameter), 32u);
  EXPECT_EQ(offsetof(vst2::AEffect, numPrograms), 40u);
  EXPECT_EQ(offsetof(vst2::AEffect, numParams), 44u);
  EXPECT_EQ(offsetof(vst2::AEffect, numInputs), 48u);
  EXPECT_EQ(offsetof(vst2::AEffect, numOutputs), 52u);
  EXPECT_EQ(offsetof(vst2::AEffect, flags), 56u);
  EXPECT_EQ(offsetof(vst2::AEffect, reserved1), 64u);
  EXPECT_EQ(offsetof(vst2::AEffect, reserved2), 72u);
  EXPECT_EQ(offsetof(vst2::AEffect, initialDelay), 80u);
  EXPECT_EQ(offsetof(vst2::AEffect, realQualities), 84u);
  EXPECT_EQ(offsetof(vst2::AEffect, offQualities), 88u);
  EXPECT_EQ(offsetof(vst2::AEffect, ioRatio), 92u);
  EXPECT_EQ(offsetof(vst2::AEffect, object), 96u);
  EXPECT_EQ(offsetof(vst2::AEffect, user), 104u);
  EXPECT_EQ(offsetof(vst2::AEffect, uniqueID), 112u);
  EXPECT_EQ(offsetof(vst2::AEffect, version), 116u);
  EXPECT_EQ(offsetof(vst2::AEffect, processReplacing), 120u);
  EXPECT_EQ(offsetof(vst2::AEffect, processDoubleReplacing), 128u);
  EXPECT_EQ(offsetof(vst2::AEffect, future), 136u);
  EXPECT_EQ(vst2::kEffectMagic, 0x56737450);  // "VstP"
}

TEST(Vst2AbiTest, TimeInfoAndEventRecordsHaveTheHostsLayout) {
  EXPECT_EQ(sizeof(vst2::VstTimeInfo), 88u);
  EXPECT_EQ(offsetof(vst2::VstTimeInfo, ppqPos), 24u);
  EXPECT_EQ(offsetof(vst2::VstTimeInfo, barStartPos), 40u);
  EXPECT_EQ(offsetof(vst2::VstTimeInfo, cycleEndPos), 56u);
  EXPECT_EQ(offsetof(vst2::VstTimeInfo, timeSigNumerator), 64u);
  EXPECT_EQ(offsetof(vst2::VstTimeInfo, flags), 84u);
  // The request masks of the processing call and of incoming MIDI.
  EXPECT_EQ(vst2::kVstTransportChanged | vst2::kVstTransportPlaying | vst2::kVstTransportCycleActive |
                vst2::kVstAutomationWriting | vst2::kVstAutomationReading | vst2::kVstPpqPosValid |
                vst2::kVstTempoValid | vst2::kVstBarsValid | vst2::kVstCyclePosValid | vst2::kVstTimeSigValid,
            0x3EC7);
  EXPECT_EQ(vst2::kVstPpqPosValid | vst2::kVstTempoValid | vst2::kVstBarsValid | vst2::kVstTimeSigValid, 0x2E00);

  EXPECT_EQ(sizeof(vst2::VstEvent), 32u);
  EXPECT_EQ(sizeof(vst2::VstMidiEvent), 32u);
  EXPECT_EQ(offsetof(vst2::VstMidiEvent, deltaFrames), 8u);
  EXPECT_EQ(offsetof(vst2::VstMidiEvent, noteLength), 16u);
  EXPECT_EQ(offsetof(vst2::VstMidiEvent, midiData), 24u);
  EXPECT_EQ(offsetof(vst2::VstMidiEvent, detune), 28u);
  EXPECT_EQ(offsetof(vst2::VstMidiEvent, noteOffVelocity), 29u);
  EXPECT_EQ(offsetof(vst2::VstEvents, reserved), 8u);
  EXPECT_EQ(offsetof(vst2::VstEvents, events), 16u);
}

TEST(Vst2AbiTest, PinParameterSpeakerAndRectangleRecordsHaveTheHostsLayout) {
  EXPECT_EQ(sizeof(vst2::VstPinProperties), 128u);
  EXPECT_EQ(offsetof(vst2::VstPinProperties, flags), 64u);
  EXPECT_EQ(offsetof(vst2::VstPinProperties, arrangementType), 68u);
  EXPECT_EQ(offsetof(vst2::VstPinProperties, shortLabel), 72u);
  EXPECT_EQ(sizeof(vst2::VstParameterProperties), 152u);
  EXPECT_EQ(offsetof(vst2::VstParameterProperties, label), 12u);
  EXPECT_EQ(offsetof(vst2::VstParameterProperties, flags), 76u);
  EXPECT_EQ(offsetof(vst2::VstParameterProperties, shortLabel), 96u);
  EXPECT_EQ(offsetof(vst2::VstParameterProperties, displayIndex), 104u);
  EXPECT_EQ(offsetof(vst2::VstParameterProperties, categoryLabel), 112u);
  EXPECT_EQ(sizeof(vst2::VstSpeakerProperties), 112u);
  EXPECT_EQ(offsetof(vst2::VstSpeakerProperties, name), 16u);
  EXPECT_EQ(offsetof(vst2::VstSpeakerProperties, type), 80u);
  EXPECT_EQ(sizeof(vst2::VstSpeakerArrangement), 8u + 8u * 112u);
  EXPECT_EQ(offsetof(vst2::VstSpeakerArrangement, speakers), 8u);
  EXPECT_EQ(sizeof(vst2::ERect), 8u);
  EXPECT_EQ(offsetof(vst2::ERect, right), 6u);
  EXPECT_EQ(sizeof(vst2::VstKeyCode), 8u);
  EXPECT_EQ(offsetof(vst2::VstKeyCode, virt), 4u);
  EXPECT_EQ(offsetof(vst2::VstKeyCode, modifier), 5u);
}

// What the editor's keys carry: the virtual keys by number, the modifier
// bits and the editor opcodes.
TEST(Vst2AbiTest, EditorOpcodesAndVirtualKeysHaveTheHostsNumbers) {
  const std::pair<std::int32_t, std::int32_t> numbers[] = {
      {vst2::effEditGetRect, 13},
      {vst2::effEditOpen, 14},
      {vst2::effEditClose, 15},
      {vst2::effEditIdle, 19},
      {vst2::effEditKeyDown, 59},
      {vst2::effEditKeyUp, 60},
      {vst2::effSetEditKnobMode, 61},
      {vst2::effFlagsHasEditor, 1},
      {vst2::VKEY_BACK, 1},
      {vst2::VKEY_TAB, 2},
      {vst2::VKEY_RETURN, 4},
      {vst2::VKEY_ESCAPE, 6},
      {vst2::VKEY_SPACE, 7},
      {vst2::VKEY_NEXT, 8},
      {vst2::VKEY_END, 9},
      {vst2::VKEY_HOME, 10},
      {vst2::VKEY_LEFT, 11},
      {vst2::VKEY_UP, 12},
      {vst2::VKEY_RIGHT, 13},
      {vst2::VKEY_DOWN, 14},
      {vst2::VKEY_PAGEUP, 15},
      {vst2::VKEY_PAGEDOWN, 16},
      {vst2::VKEY_PRINT, 18},
      {vst2::VKEY_ENTER, 19},
      {vst2::VKEY_INSERT, 21},
      {vst2::VKEY_DELETE, 22},
      {vst2::VKEY_HELP, 23},
      {vst2::VKEY_NUMPAD0, 24},
      {vst2::VKEY_F1, 40},
      {vst2::VKEY_F12, 51},
      {vst2::VKEY_EQUALS, 57},
      {vst2::MODIFIER_SHIFT, 1},
      {vst2::MODIFIER_ALTERNATE, 2},
      {vst2::MODIFIER_COMMAND, 4},
      {vst2::MODIFIER_CONTROL, 8},
  };
  for (const auto& [value, number] : numbers) EXPECT_EQ(value, number);
}

// The numbers both sides send: a wrong one reaches the wrong service.
TEST(Vst2AbiTest, OpcodeNumbersAndFieldSizesAreTheHostsOnes) {
  const std::pair<std::int32_t, std::int32_t> effect[] = {
      {vst2::effOpen, 0},
      {vst2::effClose, 1},
      {vst2::effGetParamLabel, 6},
      {vst2::effGetParamDisplay, 7},
      {vst2::effGetParamName, 8},
      {vst2::effSetSampleRate, 10},
      {vst2::effSetBlockSize, 11},
      {vst2::effMainsChanged, 12},
      {vst2::effEditGetRect, 13},
      {vst2::effGetChunk, 23},
      {vst2::effSetChunk, 24},
      {vst2::effProcessEvents, 25},
      {vst2::effCanBeAutomated, 26},
      {vst2::effGetInputProperties, 33},
      {vst2::effGetOutputProperties, 34},
      {vst2::effGetPlugCategory, 35},
      {vst2::effSetSpeakerArrangement, 42},
      {vst2::effGetEffectName, 45},
      {vst2::effGetVendorString, 47},
      {vst2::effGetProductString, 48},
      {vst2::effGetVendorVersion, 49},
      {vst2::effCanDo, 51},
      {vst2::effGetTailSize, 52},
      {vst2::effGetVstVersion, 58},
      {vst2::effGetSpeakerArrangement, 69},
      {vst2::effStartProcess, 71},
      {vst2::effStopProcess, 72},
  };
  for (const auto& [opcode, number] : effect) EXPECT_EQ(opcode, number);
  const std::pair<std::int32_t, std::int32_t> host[] = {
      {vst2::audioMasterAutomate, 0},    {vst2::audioMasterVersion, 1},       {vst2::audioMasterWantMidi, 6},
      {vst2::audioMasterGetTime, 7},     {vst2::audioMasterProcessEvents, 8}, {vst2::audioMasterIOChanged, 13},
      {vst2::audioMasterSizeWindow, 15},
  };
  for (const auto& [opcode, number] : host) EXPECT_EQ(opcode, number);
  EXPECT_EQ(vst2::kVstMaxEffectNameLen, 32);
  EXPECT_EQ(vst2::kVstMaxVendorStrLen, 64);
  EXPECT_EQ(vst2::kVstMaxProductStrLen, 64);
  EXPECT_EQ(vst2::kVstMaxLabelLen, 64);
  EXPECT_EQ(vst2::kVstExtMaxParamStrLen, 32);
}
