// Every test of the suite runs with the shapes' editor half installed, as
// the product's library installs it.

#include "shapes/editor/MEnvelopePreviewDrawer.h"
#include "shapes/editor/MWaveformDrawer.h"

#include <gtest/gtest.h>

namespace {

class ShapesEditorEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    InstallEnvelopePreviewDrawer();
    InstallWaveformDrawer();
  }
};

[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new ShapesEditorEnvironment);

}  // namespace
