// The editor toolbar's Bypass button over the product in a VST 3 host: each
// click reaches the host as one edit of the bypass parameter.

#include "adapter/editor/MAdapterEditorContentsHalf.h"
#include "controls/buttons/MCaptionButton.h"
#include "host/Vst3Host.h"
#include "host/vst3/MAudioPluginVST3Adapter.h"
#include "product/MQuorvaneAudioEffectPlugin.h"
#include "streams/module/MModuleInstance.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace vst3 = vellisant::platform::vst3;
using namespace vellisant::tools;

namespace {

// Puts the product plug-in behind a VST 3 adapter by hand, with no bundle or factory, and calls
// its bypass handler directly. The component handler records what the adapter reports, and the
// test reads that record back for parameter 32767 alone. Set-up makes the module instance before
// the plug-in, and tear-down lets the adapter go before that instance is deleted.
class Vst3BypassButtonTest : public vellisant::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    InstallAdapterEditorContents();
    MCreateModuleInstance();
    ASSERT_NE(GetModuleInstance(), nullptr);
    GetModuleInstance()->SetName("Vellisant");
    plugin = static_cast<MQuorvaneAudioEffectPlugin*>(MQuorvaneAudioEffectPlugin::CreateProductPluginObject());
    // The adapter owns the plug-in from here on; the raw pointer stays only for the test's access
    // and must not be deleted.
    adapter = new MAudioPluginVST3Adapter(std::unique_ptr<MAudioPlugin>(plugin));
    ASSERT_EQ(adapter->initialize(&application), vst3::kResultOk);
    adapter->setComponentHandler(&handler);
  }
  void TearDown() override {
    // Tear-down also runs when an assertion ends set-up early, and the adapter may not exist yet.
    if (adapter != nullptr) {
      adapter->terminate();
      adapter->release();
    }
    DeleteModuleInstance();
    TempHome::TearDown();
  }

  Vst3HostApplication application;
  Vst3ComponentHandler handler;
  MAudioPluginVST3Adapter* adapter = nullptr;
  MQuorvaneAudioEffectPlugin* plugin = nullptr;
};

TEST_F(Vst3BypassButtonTest, TwoClicksAreTwoEditsOfTheBypassParameter) {
  ASSERT_EQ(plugin->hostAdapter, adapter);
  MOnItemParams<MCaptionButton*> click{nullptr, nullptr, nullptr};
  // The click has stored the button's new state in the flag before the
  // handler runs.
  for (bool on : {true, false}) {
    plugin->bypassed = on;
    plugin->OnBypassButton(click);
  }
  std::vector<char> what;
  std::vector<double> performed;
  for (const Vst3ComponentHandler::Call& call : handler.calls) {
    if (call.id != 32767) continue;
    what.push_back(call.what);
    if (call.what == 'p') performed.push_back(call.value);
  }
  // Each click gives begin, perform and end in that order; only the perform entries carry a value
  // to compare.
  EXPECT_EQ(what, (std::vector<char>{'b', 'p', 'e', 'b', 'p', 'e'}));
  EXPECT_EQ(performed, (std::vector<double>{1.0, 0.0}));
  EXPECT_FALSE(plugin->bypassed.Load());
}

}  // namespace
