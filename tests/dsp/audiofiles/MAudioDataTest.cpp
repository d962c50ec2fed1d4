/*
 * Checks the sample buffer that the readers fill: its defaults, the layout of its channels, when
 * arrays are kept or replaced, and who frees them. A channel pointer stands one float inside its
 * allocation, leaving a zero guard sample on either side of the samples. The external flag marks
 * arrays that belong to the caller, and the tests follow it through resizing, destruction and
 * copying.
 */
#include "dsp/audiofiles/AudioFileTestSupport.h"
#include "dsp/audiofiles/MAudioData.h"

#include <gtest/gtest.h>

namespace {

using audiofile_test::MessageOf;

TEST(MAudioData, StartsEmptyWithItsDefaults) {
  MAudioData audio;
  EXPECT_EQ(audio.header, 1);
  EXPECT_EQ(audio.length, 0);
  EXPECT_EQ(audio.channelCount, 1);
  EXPECT_EQ(audio.sampleRate, 44100.0);
  EXPECT_EQ(audio.bitsPerSample, 16);
  EXPECT_EQ(audio.floatingPoint, 1);
  EXPECT_EQ(audio.amplitude, 0.0f);
  for (int c = 0; c < 8; ++c) EXPECT_EQ(audio.channels[c], nullptr);
}

// For 5 samples the valid indices run from -1 to 5, with zeros at both ends.
TEST(MAudioData, SetSizeAllocatesGuardedChannelsOfOneLength) {
  MAudioData audio;
  audio.SetSize(3, 5);
  EXPECT_EQ(audio.length, 5);
  EXPECT_EQ(audio.allocatedLength, 5);
  for (int c = 0; c < 3; ++c) {
    ASSERT_NE(audio.channels[c], nullptr);
    EXPECT_EQ(audio.channels[c], audio.allocations[c] + 1);
    EXPECT_EQ(audio.channels[c][-1], 0.0f);
    EXPECT_EQ(audio.channels[c][5], 0.0f);
  }
  EXPECT_EQ(audio.channels[3], nullptr);

  float* before = audio.channels[0];
  // The marker value shows that the second SetSize neither replaced nor cleared the array.
  audio.channels[0][2] = 7.0f;
  audio.SetSize(3, 5);  // unchanged: nothing happens
  EXPECT_EQ(audio.channels[0], before);
  EXPECT_EQ(audio.channels[0][2], 7.0f);

  // Zero channels is a valid shape that releases the arrays, unlike zero length below, which still
  // allocates.
  audio.SetSize(0, 5);
  EXPECT_EQ(audio.channels[0], nullptr);
  audio.SetSize(1, 0);  // room for the two guards only
  ASSERT_NE(audio.channels[0], nullptr);
  EXPECT_EQ(audio.channels[0][-1], 0.0f);
  EXPECT_EQ(audio.channels[0][0], 0.0f);
}

// The last argument of Set asks for cleared samples. With false and an unchanged shape and rate,
// both the pointer and the contents survive.
TEST(MAudioData, SetKeepsTheArraysOnlyForTheSameShapeAndRate) {
  MAudioData audio;
  audio.Set(2, 48000.0, 10, true);
  EXPECT_EQ(audio.sampleRate, 48000.0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(audio.channels[1][i], 0.0f);
  audio.channels[1][4] = 0.25f;
  float* kept = audio.channels[1];

  audio.Set(2, 48000.0, 10, false);
  EXPECT_EQ(audio.channels[1], kept);
  EXPECT_EQ(audio.channels[1][4], 0.25f);

  audio.Set(2, 48000.0, 10, true);
  EXPECT_EQ(audio.channels[1][4], 0.0f);

  // The request holds for one call, since Set resets the flag. The pointer is not compared here
  // because an allocator may return the same address again.
  audio.forceReallocate = 1;
  audio.Set(2, 48000.0, 10, false);
  EXPECT_EQ(audio.forceReallocate, 0);

  audio.Set(2, 44100.0, 10, false);  // same shape, new rate
  EXPECT_EQ(audio.sampleRate, 44100.0);
  EXPECT_EQ(audio.length, 10);
  ASSERT_NE(audio.channels[1], nullptr);
  EXPECT_EQ(audio.channels[1][10], 0.0f);
}

TEST(MAudioData, ExternalArraysAreNeverFreed) {
  // Laid out as the buffer expects: a guard at each end and four samples between, so the channel
  // pointer is mine + 1.
  float mine[6] = {0, 1, 2, 3, 4, 0};
  {
    MAudioData audio;
    audio.channels[0] = mine + 1;
    audio.allocations[0] = mine;
    audio.length = audio.allocatedLength = 4;
    audio.external = 1;
    // Resizing drops the caller's array without freeing it and clears the flag, so the buffer owns
    // what it holds from here on.
    audio.SetSize(1, 8);  // replaces them with its own
    EXPECT_EQ(audio.external, 0);
    EXPECT_NE(audio.channels[0], mine + 1);
  }
  {
    MAudioData audio;
    audio.channels[0] = mine + 1;
    audio.allocations[0] = mine;
    audio.length = 4;
    audio.external = 1;
  }  // the destructor leaves them alone too (the sanitizer build would see a free)
  EXPECT_EQ(mine[1], 1.0f);
}

// Copying an external buffer gives an owning one, so the copy does not depend on the lifetime of
// the caller's array.
TEST(MAudioData, CopiesOwnTheirSamples) {
  float mine[4] = {0, 0.5f, -0.25f, 0};
  MAudioData external;
  external.channels[0] = mine + 1;
  external.allocations[0] = mine;
  external.length = external.allocatedLength = 2;
  external.external = 1;
  external.sampleRate = 96000.0;
  external.bitsPerSample = 24;
  MAudioData copy(external);
  EXPECT_EQ(copy.external, 0);
  ASSERT_NE(copy.channels[0], mine + 1);
  EXPECT_EQ(copy.channels[0][0], 0.5f);
  EXPECT_EQ(copy.channels[0][1], -0.25f);
  EXPECT_EQ(copy.channels[0][2], 0.0f);  // its own guard sample
  EXPECT_EQ(copy.sampleRate, 96000.0);
  EXPECT_EQ(copy.bitsPerSample, 24);

  MAudioData stereo;
  stereo.Set(2, 44100.0, 3, true);
  stereo.channels[1][2] = 0.75f;
  // Assignment has to go from one channel of 2 samples to two channels of 3, so the old arrays
  // cannot be reused.
  copy = stereo;  // a new shape
  ASSERT_EQ(copy.channelCount, 2);
  EXPECT_EQ(copy.length, 3);
  EXPECT_EQ(copy.channels[1][2], 0.75f);
  EXPECT_NE(copy.channels[1], stereo.channels[1]);
  MAudioData& same = copy;
  // Self-assignment: releasing the arrays before reading them would lose the samples.
  copy = same;
  EXPECT_EQ(copy.channels[1][2], 0.75f);
}

// Reports its destruction through a flag, which must outlive the object; the test therefore
// declares it outside the inner block.
class Tracked : public MObject {
 public:
  explicit Tracked(bool* deleted) : deleted_(deleted) {}
  ~Tracked() override { *deleted_ = true; }

 private:
  bool* deleted_;
};

TEST(MAudioData, OwnedAttachedDataGoesWithTheBuffer) {
  bool deleted = false;
  {
    MAudioData audio;
    // The buffer takes over the new object, and nothing else here deletes it.
    audio.attachedData.Set(MakeAttachedDataKey("test"), MTaggedValue::FromOwned(new Tracked(&deleted)));
  }
  EXPECT_TRUE(deleted);
}

// Eight channels are the most a buffer holds. These messages come without the "Invalid file
// contents." prefix of the file readers.
TEST(MAudioData, RefusesShapesItCannotHold) {
  MAudioData audio;
  EXPECT_EQ(MessageOf([&] { audio.SetSize(9, 10); }), "Invalid audio buffer size.");
  EXPECT_EQ(MessageOf([&] { audio.SetSize(2, -1); }), "Invalid audio buffer size.");
  EXPECT_EQ(MessageOf([&] { audio.Set(9, 44100.0, 10, false); }), "Invalid audio buffer size.");
}

}  // namespace
