/*
 * Looks texts up through the one global translation table, first with no table installed and then
 * with entries that differ in text and context. A lookup without a match returns the text it was
 * given.
 */
#include "foundation/MTranslationTable.h"
#include "support/MStringPrinting.h"

#include <gtest/gtest.h>

namespace {

class Translation : public ::testing::Test {
 protected:
  // The table outlives a test body, so it is removed here; after a test that has already deleted
  // it, this second delete must do nothing.
  void TearDown() override { DeleteTranslationTable(); }
};

TEST_F(Translation, WithoutATableTheTextComesBack) {
  ASSERT_EQ(GetTranslationTable(), nullptr);
  MString text(u"Index out of range.");
  MString result = TranslateText(text, "Context");
  EXPECT_EQ(result, text);
  EXPECT_EQ(result.GetText(), text.GetText());  // a copy sharing the block
}

TEST_F(Translation, EntriesMatchTextAndContextWithoutCase) {
  auto* table = new MTranslationTable;
  table->Add("Cancel", "", "Abbrechen");
  table->Add("Cancel", "Menu", "Verwerfen");
  table->Add("Out of memory.", "", "Kein Speicher.");
  SetTranslationTable(table);
  EXPECT_EQ(TranslateText("cancel", ""), MString("Abbrechen"));
  EXPECT_EQ(TranslateText("Cancel", "MENU"), MString("Verwerfen"));
  // An unknown context does not fall back to the entry with the empty context, which would have
  // given "Abbrechen".
  EXPECT_EQ(TranslateText("Cancel", "Dialog"), MString("Cancel"));
  EXPECT_EQ(TranslateText(MString(u"OUT OF MEMORY."), ""), MString("Kein Speicher."));
  EXPECT_EQ(TranslateText("Unknown", ""), MString("Unknown"));
  DeleteTranslationTable();
  EXPECT_EQ(GetTranslationTable(), nullptr);
  EXPECT_EQ(TranslateText("Cancel", ""), MString("Cancel"));
}

}  // namespace
