/*
 * Checks the documentation name and the ordered source list that a module reports after being
 * initialized twice.
 */
#include "foundation/MStringList.h"
#include "host/shell/editor/MQuorvaneModule.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {

class ModuleTest : public vellisant::test::TempHome {};

TEST_F(ModuleTest, InitializeNamesTheDocumentationAndItsThreeSources) {
  MQuorvaneModule module;
  module.Initialize();
  // The repeat must not append the sources again: three entries, not six.
  module.Initialize();
  EXPECT_EQ(module.GetDocumentationName(), MString("DocEffects"));
  const MStringList& sources = MQuorvaneModule::GetDocumentationSources();
  // Fatal on mismatch, so a shorter list is not indexed below.
  ASSERT_EQ(sources.GetCount(), 3);
  EXPECT_EQ(sources[0], MString("C:/GENDOC_LFO.txt"));
  EXPECT_EQ(sources[1], MString("C:/GENDOC_MULTIPARAM.txt"));
  EXPECT_EQ(sources[2], MString("C:/GENDOC_MIDI.txt"));
}

}  // namespace
