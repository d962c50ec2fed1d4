// Every test of the suite runs with the plug-in's editor half installed, as
// the product's library installs it.

#include "plugin/editor/MPluginEditorHalf.h"

#include <gtest/gtest.h>

namespace {

class PluginEditorEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { InstallPluginEditor(); }
};

[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new PluginEditorEnvironment);

}  // namespace
