/*
 * Checks which folder and source files the documentation module names after initialisation, and
 * that help texts are looked up in that folder. The tests build a module inside a temporary home,
 * so the help files they write under .config are what the lookup finds.
 */
#include "foundation/MStringList.h"
#include "product/editor/MQuorvaneModule.h"
#include "streams/MEncoding.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {

class ModuleTest : public vellisant::test::TempHome {};

TEST_F(ModuleTest, InitializeNamesTheDocumentationAndItsThreeSources) {
  MQuorvaneModule module;
  module.Initialize();
  // The second call is deliberate: the count of three below would fail if initialising again
  // appended the sources once more.
  module.Initialize();
  EXPECT_EQ(module.GetDocumentationFolder(), MString("DocEffects"));
  const MStringList& sources = MQuorvaneModule::GetDocumentationSources();
  ASSERT_EQ(sources.GetCount(), 3);
  EXPECT_EQ(sources[0], MString("C:/GENDOC_LFO.txt"));
  EXPECT_EQ(sources[1], MString("C:/GENDOC_MULTIPARAM.txt"));
  EXPECT_EQ(sources[2], MString("C:/GENDOC_MIDI.txt"));
}

// The help texts come from the product's own folder of the global data
// folder, never from the framework's default one beside it.
TEST_F(ModuleTest, TheHelpTextsAreReadFromTheProductsDocumentationFolder) {
  WriteFile(".config/Quorvane/Data/DocEffects/FPresets.txt", "the product's help");
  WriteFile(".config/Quorvane/Data/Doc/FPresets.txt", "the framework's default");
  // FAGC exists in the default folder alone, so the empty result below rules out a fallback to it.
  WriteFile(".config/Quorvane/Data/Doc/FAGC.txt", "only in the default folder");
  MQuorvaneModule module;
  module.Initialize();
  EXPECT_EQ(ToUTF8String(module.LoadDocumentation(MString("FPresets"))), "the product's help");
  EXPECT_EQ(ToUTF8String(module.LoadDocumentation(MString("FAGC"))), "");
}

}  // namespace
