// The product's editor as its library installs it, in this process through
// the VST 2.4 adapter, in a host's window on a virtual X server under a
// window manager (openbox): bands inserted and deleted from the band menu
// of the open editor keep its meter strip and both dB scales whole inside
// the window, which grows as the host is asked to, to the width a fresh
// editor opens at.

#include "display/window/XvfbTest.h"
#include "entry/ProductInstall.h"
#include "foundation/threads/MEventProcessor.h"
#include "host/XHostWindow.h"
#include "host/vst2/MAudioPluginVSTAdapter.h"
#include "lists/MMenu.h"
#include "multiband/editor/MMultiBandBandEditorHalf.h"
#include "multiband/editor/MMultiBandEditorContentsHalf.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "plugin/editor/MPluginEditorHalf.h"
#include "product/MQuorvaneAudioEffectPlugin.h"
#include "product/MStyleConfiguration.h"
#include "product/editor/MQuorvaneStyleEditing.h"
#include "streams/module/MModuleInstance.h"
#include "support/MStringPrinting.h"
#include "support/TempHome.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace vst2abi = vellisant::platform::vst2;
using Product = MQuorvaneAudioEffectPlugin;
using Half = MMultiBandBandEditorHalf;
using vellisant::tools::XHostWindow;

MNativeWindowSystem* gSystem = nullptr;

void MakeX11Context(MModule* module) {
  gSystem = MNativeWindowSystem::CreateX11();
  MWindows::CreateInstance(module, nullptr, gSystem);
}

void NoWarning(const MString&, const MString&) {}

// The host: its window, fitted to each size the plug-in asks for, as the
// sizes asked.
struct Host {
  std::unique_ptr<XHostWindow> window;
  std::vector<std::pair<int32_t, int32_t>> asked;
};
Host* gHost = nullptr;

std::intptr_t Callback(vst2abi::AEffect*, std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                       float) {
  switch (opcode) {
    case vst2abi::audioMasterVersion:
      return vst2abi::kVstVersion;
    case vst2abi::audioMasterCanDo:
      return ptr != nullptr && std::string(static_cast<const char*>(ptr)) == "sizeWindow" ? 1 : 0;
    case vst2abi::audioMasterSizeWindow:
      if (gHost == nullptr || gHost->window == nullptr) return 0;
      gHost->asked.emplace_back(index, int32_t(value));
      gHost->window->Resize(index, int32_t(value));
      return 1;
    default:
      return 0;
  }
}

// The temporary home of a test that is an X11 test first.
class ScopedHome : public vellisant::test::TempHome {
 public:
  ScopedHome() { SetUp(); }
  ~ScopedHome() override { TearDown(); }
  void TestBody() override {}
};

class ProductEditorUnderOpenboxTest : public vellisant::platform::XvfbTest {
 protected:
  static void SetUpTestSuite() { StartServer("1600x1200x24", vellisant::platform::WindowManager::openbox); }
  void SetUp() override {
    XvfbTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    home_ = std::make_unique<ScopedHome>();
    InstallProduct();
    SetQuorvaneWarningBox(&NoWarning);
    MPluginEditorHalf::SetContextMaker(&MakeX11Context);
    MCreateModuleInstance();
    ASSERT_NE(GetModuleInstance(), nullptr);
    GetModuleInstance()->SetName("Vellisant");
    LoadGlobalResourcePack();
    gHost = &host_;
    adapter_ = std::make_unique<Vst2::MAudioPluginVSTAdapter>(
        &Callback, std::unique_ptr<MAudioPlugin>(Product::CreateProductPluginObject()));
    Dispatch(vst2abi::effOpen);
    Dispatch(vst2abi::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    Dispatch(vst2abi::effSetBlockSize, 0, 512);
    Dispatch(vst2abi::effMainsChanged, 0, 1);
  }
  void TearDown() override {
    if (adapter_) {
      CloseEditor();
      Dispatch(vst2abi::effMainsChanged, 0, 0);
      // effClose deletes the adapter, as a host's effClose ends an effect.
      Dispatch(vst2abi::effClose);
      static_cast<void>(adapter_.release());
    }
    gHost = nullptr;
    if (home_) {
      DeleteModuleInstance();
      if (MWindows::GetInstance() != nullptr) {
        delete MWindows::GetInstance();
        MWindows::SetInstance(nullptr);
      }
      gSystem = nullptr;
      MPluginEditorHalf::SetContextMaker(nullptr);
      SetQuorvaneWarningBox(nullptr);
      MQuorvaneStyleServices::Installed() = nullptr;
      SetModuleFactory(nullptr);
      home_.reset();
    }
  }

  std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                         float opt = 0.0f) {
    vst2abi::AEffect* effect = adapter_->getAeffect();
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
  }
  Product& Plugin() { return static_cast<Product&>(adapter_->GetPlugin()); }

  // As a Linux host opens it: the size asked, a window of that size, the
  // editor put into it, its idle calls while the window system's events
  // are taken.
  void OpenEditor() {
    vst2abi::ERect* rect = nullptr;
    ASSERT_EQ(Dispatch(vst2abi::effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    opened_ = {rect->right - rect->left, rect->bottom - rect->top};
    host_.window = std::make_unique<XHostWindow>(opened_.first, opened_.second, "Vellisant", 40, 40);
    ASSERT_EQ(Dispatch(vst2abi::effEditOpen, 0, 0, reinterpret_cast<void*>(std::uintptr_t(host_.window->Id()))), 1);
    Pump(300);
  }
  void CloseEditor() {
    if (host_.window == nullptr) return;
    Dispatch(vst2abi::effEditClose);
    host_.window.reset();
    host_.asked.clear();
  }
  void Pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      Dispatch(vst2abi::effEditIdle);
      GetGlobalEventProcessor().ProcessPendingEvents();
      if (gSystem != nullptr) gSystem->PumpMessages();
      if (host_.window != nullptr) host_.window->ProcessEvents();
      if (gSystem != nullptr) gSystem->GetBackend().wait(10);
    }
  }

  // The band menu opened by a right click at the middle of band b, the
  // command's item chosen as the user's click or Return chooses it.
  void ChooseFromBandMenu(int32_t band, int64_t command) {
    auto* half = dynamic_cast<Half*>(Plugin().GetBandEditor());
    ASSERT_NE(half, nullptr);
    double from = 0.0, to = 1.0;
    half->graph.GetIntervalExtent(band, from, to);
    MOnItemParams<MVector2DT<int32_t>> click;
    click.item = {int32_t(half->graph.XToPixel((from + to) * 0.5)), 40};
    half->ShowBandMenu(click);
    MMenu* menu = half->GetBandMenu();
    ASSERT_NE(menu, nullptr);
    Pump(100);
    int32_t index = -1;
    for (int32_t i = 0; i < menu->GetCount(); ++i)
      if (int64_t((*menu->items)[i]->value) == command) index = i;
    ASSERT_GE(index, 0);
    menu->selectedIndex = index;
    menu->ChooseCurrentItem();
    Pump(300);
  }

  // The meter strip and each meter and scale in it lie whole inside the
  // editor, and the editor whole inside the host's window on the server.
  void ExpectMetersWhole(const std::string& what) {
    MAudioPluginEditor* editor = GetPluginEditor(Plugin());
    ASSERT_NE(editor, nullptr) << what;
    auto* body = dynamic_cast<MMultiBandEditorContentsHalf*>(Plugin().GetEditorContents());
    ASSERT_NE(body, nullptr) << what;
    MControl* strip = body->metersControl;
    ASSERT_NE(strip, nullptr) << what;
    const int32_t width = editor->size.x;
    EXPECT_LE(strip->windowPosition.x + strip->size.x, width) << what;
    int32_t shown = 0;
    for (int32_t i = 0; i < strip->children.GetCount(); ++i) {
      auto* item = dynamic_cast<MControl*>(strip->children.GetAt(i));
      if (item == nullptr || !item->flags.visible) continue;
      ++shown;
      const std::string name = what + ", " + vellisant::test::ToUtf8(item->GetID()) + " at " +
                               std::to_string(item->windowPosition.x) + " width " + std::to_string(item->size.x);
      EXPECT_GE(item->size.x, item->minimalSize.x) << name;
      EXPECT_GE(item->windowPosition.x, strip->windowPosition.x) << name;
      EXPECT_LE(item->windowPosition.x + item->size.x, strip->windowPosition.x + strip->size.x) << name;
      EXPECT_LE(item->windowPosition.x + item->size.x, width) << name;
    }
    // Both scales, the spacer, In and Out, and one meter per band.
    EXPECT_EQ(shown, 5 + Plugin().GetBands().GetBandCount()) << what;
    int32_t x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(host_.window->ChildRect(x, y, w, h)) << what;
    EXPECT_EQ(w, width) << what;
    int32_t hostWidth = 0, hostHeight = 0;
    ASSERT_TRUE(host_.window->Size(hostWidth, hostHeight)) << what;
    EXPECT_GE(hostWidth, x + width) << what;
  }

  std::unique_ptr<ScopedHome> home_;
  Host host_;
  std::unique_ptr<Vst2::MAudioPluginVSTAdapter> adapter_;
  std::pair<int32_t, int32_t> opened_;
};

// Opened at three bands, bands inserted from the band menu up to six: at
// each the editor grows by the new meter, the host is asked for the size,
// and at six it is as wide as a fresh editor of six bands. Deleted back to
// one, everything stays whole in the grown window.
TEST_F(ProductEditorUnderOpenboxTest, BandsInsertedInTheOpenEditorGrowItAsAFreshOpenWithItsMetersWhole) {
  Plugin().GetBands().CreateDefaultBands(3, true);
  OpenEditor();
  ASSERT_FALSE(HasFailure());
  ExpectMetersWhole("opened at 3 bands");
  int32_t width = GetPluginEditor(Plugin())->size.x;
  EXPECT_EQ(width, opened_.first);
  while (Plugin().GetBands().GetBandCount() < Product::kMaxBands) {
    const int32_t count = Plugin().GetBands().GetBandCount();
    ChooseFromBandMenu(0, Half::kInsertAfter);
    ASSERT_EQ(Plugin().GetBands().GetBandCount(), count + 1);
    const std::string what = "inserted to " + std::to_string(count + 1) + " bands";
    ExpectMetersWhole(what);
    const int32_t grown = GetPluginEditor(Plugin())->size.x;
    EXPECT_GT(grown, width) << what;
    ASSERT_FALSE(host_.asked.empty()) << what;
    EXPECT_EQ(host_.asked.back().first, grown) << what;
    width = grown;
  }
  const int32_t grownHeight = GetPluginEditor(Plugin())->size.y;
  while (Plugin().GetBands().GetBandCount() > 1) {
    ChooseFromBandMenu(0, Half::kDelete);
    ExpectMetersWhole("deleted to " + std::to_string(Plugin().GetBands().GetBandCount()) + " bands");
  }
  // A fresh editor of six bands.
  CloseEditor();
  Plugin().GetBands().CreateDefaultBands(Product::kMaxBands, true);
  OpenEditor();
  ASSERT_FALSE(HasFailure());
  ExpectMetersWhole("opened at 6 bands");
  EXPECT_EQ(opened_.first, width);
  EXPECT_EQ(opened_.second, grownHeight);
}

}  // namespace
