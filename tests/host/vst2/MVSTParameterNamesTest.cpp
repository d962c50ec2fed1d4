// The names a VST 2.4 host shows: short, readable and distinct within 24
// bytes, where a plain cut leaves many alike.

#include "host/vst2/MVSTParameterNames.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using Vst2::MVSTParameterNames;

namespace {

TEST(VSTParameterNamesTest, AGroupedNameBecomesItsShortForm) {
  // The whole name is 32 bytes, and its first 24 are just "Band 1 - Main parameters", so a plain
  // cut would lose the part that tells one parameter of the group from another.
  EXPECT_EQ(MVSTParameterNames::ShortForm("Band 1 - Main parameters - Depth"), "B1 Main Depth");
  EXPECT_EQ(MVSTParameterNames::ShortForm("Input gain"), "Input gain");
}

TEST(VSTParameterNamesTest, NamesThatACutWouldMakeAlikeStayDistinctAndShort) {
  // Alike in their first 24 bytes, alike after shortening, or both.
  const std::vector<std::string> whole = {
      "Band 1 - Main parameters - Range",
      "Band 1 - Main parameters - Rate",
      "Band 1 - Advanced parameters - Jet",
      "LFO 1 - Follower - LFO modulation",
      "LFO 1 - Envelope - LFO modulation",
      "MIDI note controllers - Note controller 12 Enabled",
      "MIDI note controllers - Note controller 12 MaxValue",
      "Some very long group name - Some very long parameter name 1",
      "Some very long group name - Some very long parameter name 2",
      "Same",
      "Same",
  };
  // The list goes in as a whole because whether a name is distinct depends on the others.
  const MVSTParameterNames names(whole);
  ASSERT_EQ(names.GetCount(), int32_t(whole.size()));
  std::set<std::string> seen;
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    const std::string& name = names.Get(i);
    EXPECT_LE(name.size(), MVSTParameterNames::kLimit) << whole[std::size_t(i)];
    EXPECT_FALSE(name.empty()) << whole[std::size_t(i)];
    // insert reports false for a name already seen, so the two equal "Same" entries must also come
    // out different.
    EXPECT_TRUE(seen.insert(name).second) << name << " <- " << whole[std::size_t(i)];
  }
  // One past the last index gives an empty string.
  EXPECT_EQ(names.Get(int32_t(whole.size())), "");
}

TEST(VSTParameterNamesTest, NamesWrittenIntoOneBufferAreThoseOfTheList) {
  const std::vector<std::string> whole = {"Band 1 - Main parameters - Depth", "Band 1 - Main parameters - Depth",
                                          "Input gain"};
  const MVSTParameterNames listed(whole);
  const MVSTParameterNames written(int32_t(whole.size()), [&](int32_t index, std::string& buffer) {
    // The callback only appends, so text left from the previous index would run into this name.
    EXPECT_TRUE(buffer.empty()) << index;
    buffer += whole[std::size_t(index)];
  });
  ASSERT_EQ(written.GetCount(), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(written.Get(i), listed.Get(i)) << i;
  EXPECT_EQ(written.Get(0), "B1 Main Depth");
  // The first of two equal names keeps the plain short form, and the second gets a number.
  EXPECT_EQ(written.Get(1), "B1 Main Depth 2");
}

// Four words with their spaces take 20 bytes and "abc" three more, so \xC3 is byte 24 and \xA9
// byte 25. The result stops at 23 bytes rather than keep half a character.
TEST(VSTParameterNamesTest, ACutNeverSplitsACharacter) {
  // Short words (none is shortened) whose 24th byte starts a two-byte
  // character.
  EXPECT_EQ(MVSTParameterNames::ShortForm("abcd abcd abcd abcd abc\xC3\xA9"), "abcd abcd abcd abcd abc");
}

}  // namespace
