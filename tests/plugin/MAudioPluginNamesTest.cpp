// Finding parameters by stored identifiers: the exact and the tolerant
// lookup, and the name matching they rely on.

#include "foundation/Sorting.h"
#include "plugin/AudioPluginTestSupport.h"
#include "plugin/MParameterNameTable.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using vellisant::test::RecordingBlock;

// One one-parameter block per identifier, numbered in this order.
class LookupTest : public ::testing::Test {
 protected:
  // The order of the identifiers fixes the indices 0 to 6 that the tests expect. Indexing comes
  // after the last Add, so that the lookup tables cover every block.
  void SetUp() override {
    for (const char* id : {"Input gain", "Band 1 - Rate", "Band 2 - Depth", "LFO 1 - Shape - Shape", "Band 1 Mix",
                           "Feedback Right", "Mix Dry Gain"})
      Add(id);
    plugin_.IndexAutomationAdapters();
  }

  // The fixture keeps ownership, and the unique_ptr holds the block's address fixed while the
  // vector grows, so the pointer given to the plug-in stays valid.
  RecordingBlock& Add(const char* id, bool temporary = false) {
    blocks_.push_back(std::make_unique<RecordingBlock>(1));
    RecordingBlock& block = *blocks_.back();
    block.owned = false;
    block.temporary = temporary;
    block.names = {MString(id)};
    plugin_.RegisterAutomationAdapter(&block);
    return block;
  }

  // Declared before plugin_ and therefore destroyed after it, so the registered blocks outlive the
  // plug-in.
  std::vector<std::unique_ptr<RecordingBlock>> blocks_;
  MAudioPlugin plugin_;
};

TEST_F(LookupTest, ExactLookupIgnoresCaseAndRetriesWithTheFirstBand) {
  EXPECT_EQ(plugin_.FindParameterByExactName(""), 0);
  EXPECT_EQ(plugin_.FindParameterByExactName("band 2 - DEPTH"), 2);
  // A miss is retried with "Band 1 " in front. That finds "Band 1 Mix", but turns "Rate" below
  // into "Band 1 Rate", which lacks the dash of "Band 1 - Rate" and stays a miss.
  EXPECT_EQ(plugin_.FindParameterByExactName("Mix"), 4);  // "Band 1 Mix"
  EXPECT_EQ(plugin_.FindParameterByExactName("Rate"), -1);
  EXPECT_EQ(plugin_.FindParameterByExactName("Nothing like it"), -1);
}

TEST_F(LookupTest, TolerantLookupTriesNormalisedFormsThenSimilarity) {
  struct Case {
    const char* name;
    int32_t index;
    const char* matched;  // null: matchedId is left alone (exact hit)
  };
  const Case cases[] = {
      {"", 0, nullptr},
      {"BAND 2 - depth", 2, nullptr},
      {"Rate", 1, "Band 1 - Rate"},                   // "Band 1 " + the name is a tolerant key
      {"Depth (Band 2)", 2, "Band 2 - Depth"},        // becomes "Band 2 Depth"
      {"Shape (LFO 1)", 3, "LFO 1 - Shape - Shape"},  // "- Shape - Shape" folds to "Shape"
      {"Depth(Band 2)", 2, "Band 2 - Depth"},         // "Band 2 Dept": only similarity finds it
      {"Feedback Left", 5, "Feedback Right"},
      {"Unrelated words", 0, "Input gain"},
  };
  for (const Case& c : cases) {
    // The preset text shows whether matchedId was written. Index 0 is also the answer when nothing
    // is similar, as for "Unrelated words", so the index alone does not tell a hit from that
    // fallback.
    MString matched("untouched");
    EXPECT_EQ(plugin_.FindParameterByName(c.name, &matched), c.index) << c.name;
    EXPECT_EQ(matched, MString(c.matched != nullptr ? c.matched : "untouched")) << c.name;
  }
  // The caller's text is not changed, and matchedId is optional.
  MString name("Depth (Band 2)");
  EXPECT_EQ(plugin_.FindParameterByName(name), 2);
  EXPECT_EQ(name, MString("Depth (Band 2)"));
}

TEST_F(LookupTest, ParenthesesAtTheStartOrUnclosedEndTheNormalisation) {
  // A group at the very start moves nothing before it and the loop ends.
  EXPECT_EQ(plugin_.FindParameterByName("(Band 2) Depth"), 2);
  EXPECT_EQ(plugin_.FindParameterByName("Depth (Band 2"), 2);
  EXPECT_EQ(plugin_.FindParameterByName("(("), 1);  // no words: every identifier matches, the first scored wins
}

TEST_F(LookupTest, TablesAreRebuiltAfterTemporaryBlocksGo) {
  Add("Temporary knob", true);
  plugin_.IndexAutomationAdapters();
  EXPECT_EQ(plugin_.FindParameterByExactName("Temporary knob"), 7);
  plugin_.DestroyTemporaryAutomationAdapters();
  // The tables are built again after each change to the set of blocks. The temporary block came
  // last, at index 7, so its removal shifts none of the others.
  plugin_.IndexAutomationAdapters();
  EXPECT_EQ(plugin_.FindParameterByExactName("Temporary knob"), -1);
  EXPECT_EQ(plugin_.FindParameterByExactName("Feedback Right"), 5);
}

TEST(NameLookupEmpty, APluginWithoutParametersAnswersZero) {
  MAudioPlugin plugin;
  MString matched;
  EXPECT_EQ(plugin.FindParameterByExactName("Rate"), -1);
  // The tolerant lookup answers 0 even with no parameters, where 0 is not a valid index; the exact
  // lookup reports the miss as -1.
  EXPECT_EQ(plugin.FindParameterByName("Rate", &matched), 0);
  EXPECT_TRUE(matched.IsEmpty());
}

TEST(ParameterNameMatching, ScoresWordsAndRuns) {
  struct Case {
    const char* a;
    const char* b;
    int32_t score;
  };
  // A name whose words all occur in the other one gets kEveryWordMatches, in either direction.
  // Otherwise shared runs of words are added up: "Dry Gain" counts 4 as a run of two and its last
  // word "Gain" 1 more, which makes 5. A single shared word such as "Feedback" gives 1.
  const Case cases[] = {
      {"Band 1 - Rate", "Rate", kEveryWordMatches},
      {"Rate", "Band 1 - Rate", kEveryWordMatches},
      {"Feedback Left", "Feedback Right", 1},
      {"Mix Dry Gain", "Dry Gain Out", 5},
      {"rate x", "Rate y", 1},  // case counts for the word test, not for runs
      {"Alpha Beta", "Gamma Delta", 0},
      {"", "Anything", kEveryWordMatches},
      {"- ()", "Anything", kEveryWordMatches},     // no words left after normalising
      {"Band 2 Gain Low", "Band 2 Gain High", 5},  // runs of 2 and 1
      {"Band 2 Gain", "Band 3 Gain", 1},           // "Band 2" and "Band 3" are single words
  };
  for (const Case& c : cases) EXPECT_EQ(ScoreParameterNameMatch(c.a, c.b), c.score) << c.a << " | " << c.b;
}

TEST(ParameterNameMatching, NormalisesWords) {
  auto normalise = [](std::initializer_list<const char*> words) {
    MStringList list;
    for (const char* word : words) list.Add(MString(word));
    NormalizeNameWords(list);
    // Joined with "|" because a normalised word may contain spaces: numbers attach to the word
    // before them ("Band 2 3"), while a leading "12" stands alone.
    return list.Join("|");
  };
  EXPECT_EQ(normalise({"-", "Shape"}), MString("Shape"));
  EXPECT_EQ(normalise({"Gain", "(dB)"}), MString("Gain|dB"));
  EXPECT_EQ(normalise({"12", "Band"}), MString("12|Band"));
  EXPECT_EQ(normalise({"Band", "2", "3", "Gain"}), MString("Band 2 3|Gain"));
  EXPECT_EQ(normalise({}), MString());
}

TEST(ParameterNameMatching, ComparesWithoutAccentsKeepingCase) {
  EXPECT_EQ(CompareNoAccent(MString(u"\u00E9t\u00E9"), "ete", MString::kWholeLength), 0);
  EXPECT_EQ(CompareNoAccent(MString(u"\u00C0"), "A", MString::kWholeLength), 0);
  EXPECT_LT(CompareNoAccent("E", "e", MString::kWholeLength), 0);
  EXPECT_NE(CompareNoAccent("Rate", "Rates", MString::kWholeLength), 0);
  // The last argument limits the characters compared: 4 leaves out the "s" of "Rates", and 0
  // compares nothing, so "a" equals "b".
  EXPECT_EQ(CompareNoAccent("Rate", "Rates", 4), 0);
  EXPECT_EQ(CompareNoAccent("a", "b", 0), 0);
}

TEST(ParameterNameMatching, SortedInsertAndBisection) {
  MParameterNameList list;
  for (const char* name : {"a", "B", "c"}) list.Add(MParameterNameEntry{MString(name), 0});
  // An entry equal but for case goes in front of the one already there: "b" lands at 1 and "B"
  // moves to 2.
  EXPECT_EQ(InsertEntrySortedNoCase(list, MParameterNameEntry{MString("b"), 1}), 1);
  EXPECT_EQ(list[1].name, MString("b"));
  EXPECT_EQ(list[2].name, MString("B"));
  EXPECT_EQ(InsertEntrySortedNoCase(list, MParameterNameEntry{MString("z"), 2}), 4);

  // Results are compared by name and not by index, since "b" and "B" are neighbours that differ
  // only in case.
  for (int32_t i = 0; i < list.GetCount(); ++i)
    EXPECT_EQ(CompareNames(list[BinarySearchEntryByNameNoCase(0, list.GetCount() - 1, list, list[i].name)].name,
                           list[i].name),
              0);
  EXPECT_EQ(BinarySearchEntryByNameNoCase(0, list.GetCount() - 1, list, "d"), -1);
  // Both bounds are inclusive: 2 to 2 looks at one entry, "c" at index 3 lies outside it, and 3 to
  // 2 is an empty range.
  EXPECT_EQ(BinarySearchEntryByNameNoCase(2, 2, list, "B"), 2);
  EXPECT_EQ(BinarySearchEntryByNameNoCase(2, 2, list, "c"), -1);
  EXPECT_EQ(BinarySearchEntryByNameNoCase(3, 2, list, "c"), -1);
}

}  // namespace
