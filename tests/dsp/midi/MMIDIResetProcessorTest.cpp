#include "dsp/midi/MMIDIResetProcessor.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

class CountingReset : public MMIDIResetProcessor {
 public:
  void Reset() override { ++resets; }
  int resets = 0;
};

// A plug-in's MIDI processor with one reset processor attached, fed raw
// messages the way the host adapters feed them.
class MMIDIResetProcessorTest : public ::testing::Test {
 protected:
  class Plugin : public MMIDIProcessor {};

  void SetUp() override { plugin.AttachProcessor(&reset); }

  // Sends the message and tells whether it fired a reset.
  bool Fires(std::vector<uint8_t> message) {
    const int before = reset.resets;
    plugin.ProcessMIDIEvent(0, message.data(), int32_t(message.size()));
    return reset.resets > before;
  }

  Plugin plugin;
  CountingReset reset;
};

TEST_F(MMIDIResetProcessorTest, NothingFiresUntilEnabledThenEveryNoteOnFires) {
  EXPECT_FALSE(Fires({0x90, 60, 100}));
  EXPECT_FALSE(Fires({0x80, 60, 0}));
  reset.resetEnabled = true;
  EXPECT_TRUE(Fires({0x90, 60, 100}));
  EXPECT_TRUE(Fires({0x90, 62, 100}));
  EXPECT_FALSE(Fires({0x80, 60, 0}));
  EXPECT_FALSE(Fires({0x80, 62, 0}));
}

TEST_F(MMIDIResetProcessorTest, OnlyTheFirstOfOverlappingNotesFires) {
  reset.resetEnabled = true;
  reset.noteOnOnlyFirst = true;
  EXPECT_TRUE(Fires({0x90, 60, 100}));
  EXPECT_FALSE(Fires({0x90, 64, 100}));
  EXPECT_FALSE(Fires({0x90, 60, 100}));  // the same note again overlaps too
  Fires({0x80, 60, 0});
  Fires({0x80, 64, 0});
  Fires({0x80, 60, 0});
  EXPECT_TRUE(Fires({0x90, 67, 100}));
  // Another channel counts its own notes.
  EXPECT_TRUE(Fires({0x91, 67, 100}));
}

TEST_F(MMIDIResetProcessorTest, OnlyTheLastNoteOffFiresAlsoWhenThePedalReleasesIt) {
  reset.resetEnabled = true;
  reset.onNoteOn = false;
  reset.onNoteOff = true;
  reset.noteOffOnlyLast = true;
  EXPECT_FALSE(Fires({0x90, 60, 100}));
  Fires({0x90, 64, 100});
  EXPECT_FALSE(Fires({0x80, 60, 0}));
  EXPECT_TRUE(Fires({0x80, 64, 0}));

  Fires({0x90, 60, 100});
  Fires({0xB0, 64, 127});
  EXPECT_FALSE(Fires({0x80, 60, 0}));  // held by the pedal: still sounding
  EXPECT_TRUE(Fires({0xB0, 64, 0}));

  reset.noteOffOnlyLast = false;
  Fires({0x90, 60, 100});
  Fires({0x90, 64, 100});
  EXPECT_TRUE(Fires({0x80, 60, 0}));
}

TEST_F(MMIDIResetProcessorTest, ChannelNoteAndVelocityFilters) {
  reset.resetEnabled = true;
  reset.channel = 1;
  EXPECT_TRUE(Fires({0x90, 60, 100}));
  EXPECT_FALSE(Fires({0x91, 60, 100}));
  reset.channel = 16;
  EXPECT_TRUE(Fires({0x9F, 60, 100}));
  reset.channel = 0;

  reset.minNote = 40;
  reset.maxNote = 50;
  EXPECT_FALSE(Fires({0x90, 39, 100}));
  EXPECT_TRUE(Fires({0x90, 40, 100}));
  EXPECT_TRUE(Fires({0x90, 50, 100}));
  EXPECT_FALSE(Fires({0x90, 51, 100}));
  reset.minNote = 60;
  reset.maxNote = 59;  // an empty range blocks every note
  EXPECT_FALSE(Fires({0x90, 59, 100}));
  EXPECT_FALSE(Fires({0x90, 60, 100}));
  reset.minNote = 0;
  reset.maxNote = 127;

  reset.minVelocity = 0.5;
  reset.maxVelocity = 1.0;
  EXPECT_FALSE(Fires({0x90, 70, 64}));  // 63/127 ≈ 0.496
  EXPECT_TRUE(Fires({0x90, 71, 65}));   // 64/127 ≈ 0.504
  EXPECT_TRUE(Fires({0x90, 72, 127}));  // 126/127
  // The bounds are inclusive: exactly the velocity of data byte 64.
  reset.minVelocity = 63 * 0.007874015748031496;
  reset.maxVelocity = 63 * 0.007874015748031496;
  EXPECT_TRUE(Fires({0x90, 73, 64}));
  EXPECT_FALSE(Fires({0x90, 74, 65}));
}

TEST_F(MMIDIResetProcessorTest, PassesNotesOnToItsOwnAttachedProcessors) {
  CountingReset child;
  child.resetEnabled = true;
  child.channelMask = 1u << 2;
  reset.AttachProcessor(&child);
  Fires({0x90, 60, 100});
  EXPECT_EQ(child.resets, 0);
  Fires({0x92, 60, 100});
  EXPECT_EQ(child.resets, 1);
  EXPECT_EQ(reset.resets, 0);  // its own filters are unchanged (disabled)
}

}  // namespace
