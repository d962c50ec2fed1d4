// The band panels of the product as its library installs it, on the
// off-screen backend: each band's flanger shows its sweep's shape editor
// below its parameters, in every editor mode and at every size the editor
// opens at.

#include "controls/core/MControlDialogs.h"
#include "controls/values/MControlValue.h"
#include "display/offscreen/offscreen_backend.h"
#include "editors/signal/MSignalGeneratorEditor.h"
#include "editors/signal/MSignalGeneratorViewer.h"
#include "editors/signal/MSignalTypeMenu.h"
#include "entry/ProductInstall.h"
#include "foundation/threads/MEventProcessor.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"
#include "graphics/MDrawerUsingStyle.h"
#include "graphics/base/MInputEvent.h"
#include "graphics/base/MStyle.h"
#include "lists/MMenu.h"
#include "multiband/editor/MMultiBandBandEditorHalf.h"
#include "multiband/editor/MMultiBandEditorContentsHalf.h"
#include "multiband/editor/MPluginParametersExtMB.h"
#include "plugin/MAudioPluginAdapter.h"
#include "plugin/MPlugin.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "plugin/editor/MPluginEditorHalf.h"
#include "product/MQuorvaneAudioEffectPlugin.h"
#include "product/MStyleConfiguration.h"
#include "product/editor/MQuorvaneStyleEditing.h"
#include "shapes/generator/MSignalGenerator.h"
#include "streams/module/MModuleInstance.h"
#include "support/MStringPrinting.h"
#include "support/TempHome.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindowSystem.h"
#include "windowing/MWindows.h"
#include "windowing/layout/MLayout.h"
#include "windowing/layout/MLayoutGrid.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vellisant::test;
using Product = MQuorvaneAudioEffectPlugin;

void MakeContext(MModule* module) {
  MWindows::CreateInstance(module, nullptr,
                           new MNativeWindowSystem(std::make_unique<vellisant::platform::offscreen_backend>()));
}

void NoWarning(const MString&, const MString&) {}

// The visible controls of a tree, the root first, in the order a walk
// through a stack of children meets them.
std::vector<MControl*> VisibleControls(MControl* root) {
  std::vector<MControl*> visible;
  std::vector<MControl*> pending{root};
  while (!pending.empty()) {
    MControl* control = pending.back();
    pending.pop_back();
    if (!control->flags.visible) continue;
    visible.push_back(control);
    for (int32_t i = 0; i < control->children.GetCount(); ++i)
      if (auto* child = dynamic_cast<MControl*>(control->children.GetAt(i))) pending.push_back(child);
  }
  return visible;
}

// Its visible value controls.
std::vector<MControlValue*> VisibleValues(MControl* root) {
  std::vector<MControlValue*> values;
  for (MControl* control : VisibleControls(root))
    if (auto* value = dynamic_cast<MControlValue*>(control)) values.push_back(value);
  return values;
}

class ProductBandPanelTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    InstallProduct();
    SetQuorvaneWarningBox(&NoWarning);
    MPluginEditorHalf::SetContextMaker(&MakeContext);
    MCreateModuleInstance();
    ASSERT_NE(GetModuleInstance(), nullptr);
    GetModuleInstance()->SetName("Vellisant");
    LoadGlobalResourcePack();
    plugin.reset(static_cast<Product*>(Product::CreateProductPluginObject()));
    ASSERT_NE(plugin, nullptr);
    plugin->GetUpdateThread().RequestStop();
    plugin->GetUpdateThread().WaitForEnd(MSynchronizer::kWaitForever);
  }
  void TearDown() override {
    plugin.reset();
    DeleteModuleInstance();
    if (MWindows::GetInstance() != nullptr) {
      delete MWindows::GetInstance();
      MWindows::SetInstance(nullptr);
    }
    MPluginEditorHalf::SetContextMaker(nullptr);
    SetQuorvaneWarningBox(nullptr);
    MQuorvaneStyleServices::Installed() = nullptr;
    SetModuleFactory(nullptr);
    TempHome::TearDown();
  }

  // The shape editor of a band panel: a child of the area the panel hands
  // its flanger.
  static MSignalGeneratorEditor* ShapeEditorOf(MMultiBandEditorContentsHalf::Panel& panel) {
    MControl* area = panel.editorPanelAreas.own;
    if (area == nullptr) return nullptr;
    for (int32_t i = 0; i < area->children.GetCount(); ++i)
      if (auto* editor = dynamic_cast<MSignalGeneratorEditor*>(area->children.GetAt(i))) return editor;
    return nullptr;
  }

  // As a host opens it: measured, attached to its window and shown.
  MAudioPluginEditor* OpenEditor() {
    if (!plugin->CreateEditor()) return nullptr;
    plugin->PrepareEditor();
    MAudioPluginEditor* editor = GetPluginEditor(*plugin);
    if (editor == nullptr) return nullptr;
    editor->MeasureEditorForHost();
    editor->AttachEditorToHost(0x5a0009);
    plugin->SetEditorOpened(true);
    editor->OpenEditorWindow();
    return editor;
  }
  void CloseEditor() {
    plugin->SetEditorOpened(false);
    if (MAudioPluginEditor* editor = GetPluginEditor(*plugin)) editor->CloseEditorWindow();
    plugin->DestroyEditor();
  }

  std::unique_ptr<Product> plugin;
};

TEST_F(ProductBandPanelTest, EveryBandPanelShowsItsShapeEditorBelowTheParametersInEveryMode) {
  constexpr int32_t kSyncGroup = 14;
  for (int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    plugin->editorMode = mode;
    MAudioPluginEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    auto* body = dynamic_cast<MMultiBandEditorContentsHalf*>(plugin->GetEditorContents());
    ASSERT_NE(body, nullptr);
    for (int32_t b = 0; b < Product::kMaxBands; ++b) {
      SCOPED_TRACE(b);
      ASSERT_NE(body->panels[b], nullptr);
      MSignalGeneratorEditor* shape = ShapeEditorOf(*body->panels[b]);
      ASSERT_NE(shape, nullptr) << "band " << b + 1 << " has no shape editor";
      EXPECT_EQ(ToUtf8(shape->GetID()), "signaleditor");
      EXPECT_EQ(ToUtf8(shape->help), "<name>Signal graph</name> defines low frequency oscillator shape.");
      // It edits the band's own sweep shape, in the panel's mode, in its
      // wide form.
      const MPluginInfo& info = plugin->GetBandEffect(b)->info;
      ASSERT_EQ(info.specialParameterCount, 1);
      EXPECT_EQ(static_cast<void*>(&shape->GetGenerator()), info.specialParameters[0].object);
      EXPECT_EQ(shape->valueControlKind, uint32_t(mode));
      EXPECT_TRUE(shape->IsWide());
    }
    // The shown band: the shape editor lies below the Synchronization
    // group, inside the editor, with room for its picture.
    MMultiBandEditorContentsHalf::Panel& shown = *body->panels[0];
    MSignalGeneratorEditor& shape = *ShapeEditorOf(shown);
    auto* sync = shown.GetParameterControl(kSyncGroup);
    ASSERT_NE(sync, nullptr);
    EXPECT_TRUE(shown.flags.visible);
    EXPECT_TRUE(shape.flags.visible);
    EXPECT_GE(shape.windowPosition.y, sync->windowPosition.y + sync->size.y);
    EXPECT_LE(shape.windowPosition.y + shape.size.y, editor->size.y);
    ASSERT_NE(shape.viewer, nullptr);
    EXPECT_GT(shape.viewer->size.y, 0);
    EXPECT_GT(shape.viewer->size.x, 0);
    CloseEditor();
  }
}

TEST_F(ProductBandPanelTest, TheShapeEditorShowsAtEverySizeTheEditorOpensAtAndGrowsWithIt) {
  // No stored size (the first opening), the size the editor had before its
  // band panels showed the shape, and a larger one.
  const struct { int32_t width, height; } sizes[] = {{0, 0}, {1419, 486}, {1560, 968}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(s.height);
    if (s.width > 0) plugin->SetDefaultSize({s.width, s.height});
    MAudioPluginEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_GE(editor->size.y, s.height);
    auto* body = dynamic_cast<MMultiBandEditorContentsHalf*>(plugin->GetEditorContents());
    ASSERT_NE(body, nullptr);
    MSignalGeneratorEditor* shape = ShapeEditorOf(*body->panels[0]);
    ASSERT_NE(shape, nullptr);
    EXPECT_TRUE(shape->flags.visible);
    EXPECT_LE(shape->windowPosition.y + shape->size.y, editor->size.y);
    ASSERT_NE(shape->viewer, nullptr);
    EXPECT_GT(shape->viewer->size.y, 0);
    // A taller editor gives the shape a taller picture.
    const int32_t height = shape->size.y;
    const int32_t viewer = shape->viewer->size.y;
    editor->ApplyHostSize({editor->size.x, editor->size.y + 200});
    EXPECT_GT(shape->size.y, height);
    EXPECT_GT(shape->viewer->size.y, viewer);
    EXPECT_LE(shape->windowPosition.y + shape->size.y, editor->size.y);
    CloseEditor();
  }
}

// The editor opens at the size its contents need, or at a larger stored
// size, and keeps the minimal size a rebuild finds: the sizes its controls
// were built with (the shape editor's hidden harmonics page, whose two
// graphs would ask for a taller editor) set neither.
TEST_F(ProductBandPanelTest, TheEditorOpensAtItsContentsOrItsStoredSizeAndKeepsTheMinimalSizeOfARebuild) {
  // No stored size, then one between the minimal height and the height the
  // build-time sizes add up to.
  for (int32_t stored : {0, 800}) {
    SCOPED_TRACE(stored);
    if (stored > 0) plugin->SetDefaultSize({1419, stored});
    MAudioPluginEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    const MControl::Point opened = editor->size;
    const MControl::Point minimal = editor->minimalSize;
    EXPECT_EQ(opened.x, std::max(stored > 0 ? 1419 : 0, minimal.x));
    EXPECT_EQ(opened.y, std::max(stored, minimal.y));
    ASSERT_TRUE(plugin->RecreateEditor());
    EXPECT_EQ(editor->minimalSize.x, minimal.x);
    EXPECT_EQ(editor->minimalSize.y, minimal.y);
    EXPECT_EQ(editor->size.x, opened.x);
    EXPECT_EQ(editor->size.y, opened.y);
    EXPECT_LT(minimal.y, 800);
    CloseEditor();
  }
}

// The editor opened at its minimal size, in Sliders and Knobs mode: each
// shape editor's mode column, rows and buttons get at least the width they
// counted in it, so its sliders keep their value boxes.
TEST_F(ProductBandPanelTest, TheShapeEditorAtTheEditorsMinimalSizeGivesEachPartItsMinimalWidth) {
  for (int32_t mode : {int32_t(MAudioPlugin::Sliders), int32_t(MAudioPlugin::Knobs)}) {
    SCOPED_TRACE(mode);
    plugin->editorMode = mode;
    MAudioPluginEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->size.x, editor->minimalSize.x);
    auto* body = dynamic_cast<MMultiBandEditorContentsHalf*>(plugin->GetEditorContents());
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->panels[0], nullptr);
    MSignalGeneratorEditor* shape = ShapeEditorOf(*body->panels[0]);
    ASSERT_NE(shape, nullptr);
    int32_t checked = 0;
    for (MControl* control : VisibleControls(shape)) {
      ++checked;
      EXPECT_GE(control->size.x, control->minimalSize.x) << ToUtf8(control->GetID());
    }
    EXPECT_GT(checked, 10);
    CloseEditor();
  }
}

// One band or six: the editor opens at the same minimal width or one band
// meter wider per band (a meter's bars and number, not a label's width),
// and keeps its size when its style is applied anew (the Style window
// closed with Esc).
TEST_F(ProductBandPanelTest, TheEditorsWidthBarelyDependsOnTheBandCountAndKeepsItsSizeOnARestyle) {
  std::vector<int32_t> widths;
  for (int32_t count : {1, Product::kMaxBands}) {
    SCOPED_TRACE(count);
    plugin->GetBands().CreateDefaultBands(count, true);
    MAudioPluginEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    const MControl::Point opened = editor->size;
    widths.push_back(opened.x);
    MWindows::GetInstance()->UpdateWindowsOfStyle(nullptr);
    editor->UpdateWindowLayout();
    EXPECT_EQ(editor->size.x, opened.x);
    EXPECT_EQ(editor->size.y, opened.y);
    EXPECT_EQ(editor->minimalSize.x, opened.x);
    CloseEditor();
  }
  ASSERT_EQ(widths.size(), 2u);
  EXPECT_LE(widths[1] - widths[0], (Product::kMaxBands - 1) * 32);
}

// Bands inserted from the band menu of the open editor, from three to six:
// the editor grows to a fresh six-band editor's minimal width, its meter
// strip holding each meter and both dB scales whole (the strip kept the
// width of three bands and pushed the right scale out of itself). Deleted
// back to one, nothing is cut either.
TEST_F(ProductBandPanelTest, BandsInsertedOrDeletedInTheOpenEditorKeepItsMeterStripWhole) {
  plugin->GetBands().CreateDefaultBands(Product::kMaxBands, true);
  ASSERT_NE(OpenEditor(), nullptr);
  const int32_t freshSix = GetPluginEditor(*plugin)->minimalSize.x;
  CloseEditor();
  plugin->GetBands().CreateDefaultBands(3, true);
  MAudioPluginEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  auto* body = dynamic_cast<MMultiBandEditorContentsHalf*>(plugin->GetEditorContents());
  auto* half = dynamic_cast<MMultiBandBandEditorHalf*>(plugin->GetBandEditor());
  ASSERT_NE(body, nullptr);
  ASSERT_NE(half, nullptr);
  const auto expectWhole = [&](const std::string& what) {
    MControl& strip = *body->metersControl;
    EXPECT_LE(strip.windowPosition.x + strip.size.x, editor->size.x) << what;
    for (MControl* item : VisibleControls(&strip)) {
      if (item == &strip || item->parent != &strip) continue;
      EXPECT_GE(item->size.x, item->minimalSize.x) << what << ": " << ToUtf8(item->GetID());
      EXPECT_LE(item->windowPosition.x + item->size.x, strip.windowPosition.x + strip.size.x)
          << what << ": " << ToUtf8(item->GetID());
    }
  };
  const auto choose = [&](int64_t command) {
    double from = 0.0, to = 1.0;
    half->graph.GetIntervalExtent(0, from, to);
    MOnItemParams<MVector2DT<int32_t>> click;
    click.item = {int32_t(half->graph.XToPixel((from + to) * 0.5)), 40};
    half->ShowBandMenu(click);
    half->RunBandMenuCommand(command);
  };
  while (plugin->GetBands().GetBandCount() < Product::kMaxBands) {
    choose(MMultiBandBandEditorHalf::kInsertAfter);
    expectWhole("inserted to " + std::to_string(plugin->GetBands().GetBandCount()));
  }
  EXPECT_EQ(editor->size.x, freshSix);
  while (plugin->GetBands().GetBandCount() > 1) {
    choose(MMultiBandBandEditorHalf::kDelete);
    expectWhole("deleted to " + std::to_string(plugin->GetBands().GetBandCount()));
  }
  CloseEditor();
}

// Sliders or Knobs chosen in the main menu of an open editor: the mode is
// stored and the editor rebuilt, and the rebuilt band panels, Dry/wet and
// the gains show the new mode, in both directions.
TEST_F(ProductBandPanelTest, AModeChosenInAnOpenEditorRebuildsItsPanelsInThatMode) {
  plugin->SetEditorMode(MAudioPlugin::Knobs);
  plugin->editorMode = MAudioPlugin::Knobs;
  MAudioPluginEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  for (int32_t mode : {int32_t(MAudioPlugin::Sliders), int32_t(MAudioPlugin::Knobs)}) {
    SCOPED_TRACE(mode);
    // What the main menu's Sliders and Knobs do.
    plugin->SetEditorMode(mode);
    ASSERT_TRUE(plugin->RecreateEditor());
    EXPECT_EQ(plugin->GetEditorMode(), mode);
    auto* body = dynamic_cast<MMultiBandEditorContentsHalf*>(plugin->GetEditorContents());
    ASSERT_NE(body, nullptr);
    for (int32_t b = 0; b < Product::kMaxBands; ++b) {
      SCOPED_TRACE(b);
      ASSERT_NE(body->panels[b], nullptr);
      MSignalGeneratorEditor* shape = ShapeEditorOf(*body->panels[b]);
      ASSERT_NE(shape, nullptr);
      EXPECT_EQ(shape->valueControlKind, uint32_t(mode));
    }
    // Knobs put Dry/wet and the gains in one row, Sliders in a grid.
    ASSERT_NE(body->topPanel, nullptr);
    ASSERT_GE(body->topPanel->layouts.GetCount(), 3);
    const bool grid = dynamic_cast<MLayoutGrid*>(MLayout::LayoutAt(*body->topPanel, 2)) != nullptr;
    EXPECT_EQ(grid, mode == MAudioPlugin::Sliders);
  }
  CloseEditor();
}

// Every value field of the shown band panel, the global controls and the
// shape editor holds each text its value can take, measured with the
// style's font, in Sliders and Knobs mode: a tracker's value box, a knob's
// strip. Also the first rows of the panel's two columns start below its
// caption band, their fields' frames whole.
TEST_F(ProductBandPanelTest, EveryValueTextFitsItsFieldInBothModes) {
  for (int32_t mode : {int32_t(MAudioPlugin::Sliders), int32_t(MAudioPlugin::Knobs)}) {
    SCOPED_TRACE(mode);
    plugin->editorMode = mode;
    MAudioPluginEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    auto* body = dynamic_cast<MMultiBandEditorContentsHalf*>(plugin->GetEditorContents());
    ASSERT_NE(body, nullptr);
    const std::vector<MControlValue*> values = VisibleValues(editor);
    int32_t checked = 0;
    for (MControlValue* value : values) {
      MStyle* style = value->GetStyle();
      ASSERT_NE(style, nullptr);
      int32_t field = 0;
      if (value->controlType == MControlType::Tracker && value->flags.showValue) {
        MRect box;
        style->GetTrackerValueRect(box, *value);
        field = box.right - box.left + 1;
      } else if (value->controlType == MControlType::Rotator) {
        field = value->GetCurrentWidth();
      } else if (value->controlType == MControlType::Knob) {
        // The dial is the square at the left; the texts lie beside it.
        field = value->GetCurrentWidth() - std::min(value->GetCurrentWidth(), value->GetCurrentHeight());
      } else {
        continue;
      }
      const MContentRef shown = value->GetContent();
      MScopedControlDrawer drawer(*value);
      ASSERT_NE(drawer.GetDrawer(), nullptr);
      for (const MString& text : value->GetValueTexts()) {
        MContentRef content = MContentRef::FromText(text, shown.GetData().textFlags);
        content.GetWritableData().font = shown.GetData().font;
        int32_t w = 0, h = 0;
        content.GetData().ComputeSize(content, *drawer.GetDrawer(), w, h);
        EXPECT_LE(w + 4, field) << ToUtf8(value->GetID()) << ": \"" << ToUtf8(text) << "\" width "
                                << value->GetCurrentWidth() << " measured " << value->valueTextWidth;
      }
      ++checked;
    }
    EXPECT_GT(checked, 20);
    // The first rows of both columns of the shown panel: below the caption.
    MMultiBandEditorContentsHalf::Panel& panel = *body->panels[0];
    int32_t topmost = 1 << 30;
    int32_t topmostRight = 1 << 30;
    const int32_t middle = panel.windowPosition.x + panel.GetCurrentWidth() / 2;
    for (MControlValue* value : values) {
      MControl* up = value;
      while (up != nullptr && up != &panel) up = dynamic_cast<MControl*>(up->parent);
      if (up == nullptr) continue;
      if (dynamic_cast<MSignalGeneratorEditor*>(value->parent) != nullptr) continue;
      topmost = std::min(topmost, value->windowPosition.y);
      if (value->windowPosition.x > middle) topmostRight = std::min(topmostRight, value->windowPosition.y);
    }
    const int32_t clientTop = panel.windowPosition.y + panel.clientRect.top;
    EXPECT_GT(topmost, clientTop);
    EXPECT_GT(topmostRight, clientTop) << topmost;
    CloseEditor();
  }
}

// The editor's picture as the window system paints it, with where its
// value controls lie, for comparing two layouts.
struct EditorPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
  std::vector<std::string> controls;
};

EditorPicture PictureOf(MControl& editor) {
  EditorPicture picture;
  MBitmap image;
  MWindowSystem* system = MWindows::GetInstance() != nullptr ? MWindows::GetInstance()->GetWindowSystem() : nullptr;
  if (system == nullptr || !system->CopyWindowImage(*editor.GetRootControl(), image)) return picture;
  picture.width = image.GetWidth();
  picture.height = image.GetHeight();
  const MColor* pixels = image.GetPixels();
  for (int32_t i = 0; pixels != nullptr && i < picture.width * picture.height; ++i)
    picture.pixels.push_back(uint32_t(pixels[i].red) << 16 | uint32_t(pixels[i].green) << 8 | pixels[i].blue);
  for (MControl* control : VisibleControls(&editor))
    if (dynamic_cast<MControlValue*>(control) != nullptr || dynamic_cast<MSignalGeneratorEditor*>(control) != nullptr)
      picture.controls.push_back(ToUtf8(control->GetID()) + " " + std::to_string(control->windowPosition.x) + "," +
                                 std::to_string(control->windowPosition.y) + " " +
                                 std::to_string(control->GetCurrentWidth()) + "x" +
                                 std::to_string(control->GetCurrentHeight()));
  return picture;
}

// Sliders, Knobs and back, chosen in the open editor, lay out each panel as
// a fresh open in that mode does: the same picture, every value control
// and the band's shape row where a fresh open puts them.
TEST_F(ProductBandPanelTest, AModeChosenThereAndBackLaysOutTheEditorAsAFreshOpenInThatMode) {
  for (int32_t mode : {int32_t(MAudioPlugin::Sliders), int32_t(MAudioPlugin::Knobs)}) {
    SCOPED_TRACE(mode);
    const int32_t other = mode == MAudioPlugin::Sliders ? MAudioPlugin::Knobs : MAudioPlugin::Sliders;
    plugin->SetEditorMode(mode);
    plugin->editorMode = mode;
    MAudioPluginEditor* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    const EditorPicture fresh = PictureOf(*editor);
    ASSERT_GT(fresh.width, 0);
    for (int32_t chosen : {other, mode}) {
      plugin->SetEditorMode(chosen);
      ASSERT_TRUE(plugin->RecreateEditor());
    }
    editor = GetPluginEditor(*plugin);
    ASSERT_NE(editor, nullptr);
    const EditorPicture back = PictureOf(*editor);
    EXPECT_EQ(back.width, fresh.width);
    EXPECT_EQ(back.height, fresh.height);
    EXPECT_EQ(back.controls, fresh.controls);
    // Below the editor's caption: its "!" button comes back 2 pixels wider
    // (its bold face measured anew), which the contents do not depend on.
    if (back.pixels.size() == fresh.pixels.size()) {
      size_t differing = 0;
      const size_t first = size_t(std::max(editor->clientRect.top, 0)) * size_t(back.width);
      for (size_t i = first; i < back.pixels.size(); ++i) differing += back.pixels[i] != fresh.pixels[i] ? 1 : 0;
      EXPECT_EQ(differing, 0u) << "pixels differing from a fresh open";
    }
    CloseEditor();
  }
}

// A host that records the gestures and values the plug-in sends it.
class GestureRecordingHost final : public MAudioPluginAdapter {
 public:
  void BeginEdit(int32_t index) override { calls.push_back("begin " + std::to_string(index)); }
  void EndEdit(int32_t index) override { calls.push_back("end " + std::to_string(index)); }
  void SendAutomation(int32_t index, double value) override {
    calls.push_back("value " + std::to_string(index));
    values.push_back(value);
  }
  void SendBypassAutomation(bool) override {}
  void GenerateMIDIEvent(int32_t, const uint8_t (&)[4]) override {}
  void ReportLatency() override {}
  bool ChangeEditorSize(const MVector2DT<int32_t>&) override { return true; }
  std::vector<std::string> calls;
  std::vector<double> values;
};

// A shape chosen on the band panel's shape picture (right click,
// Rectangle) reaches the host as a gesture with the value the host reads
// back: the host's control and its automation follow it.
TEST_F(ProductBandPanelTest, AShapeChosenInTheBandPanelsShapeEditorReachesTheHostAsAGesture) {
  GestureRecordingHost host;
  plugin->hostAdapter = &host;
  MAudioPluginEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  auto* body = dynamic_cast<MMultiBandEditorContentsHalf*>(plugin->GetEditorContents());
  ASSERT_NE(body, nullptr);
  MSignalGeneratorEditor* shape = ShapeEditorOf(*body->panels[0]);
  ASSERT_NE(shape, nullptr);
  int32_t listed = -1;
  for (int32_t i = 0; i < plugin->GetParameterCount() && listed < 0; ++i)
    if (ToUtf8(plugin->GetParameterID(i)) == "Band 1 - Shape - Shape") listed = i;
  ASSERT_GE(listed, 0);
  int32_t rectangle = -1;
  for (int32_t i = 0; i < 16 && rectangle < 0; ++i)
    if (std::string(MSignalGenerator::GetBuiltInShapeName(i)) == "Rectangle") rectangle = i;
  ASSERT_GE(rectangle, 0);

  GetGlobalEventProcessor().ProcessPendingEvents();
  host.calls.clear();
  host.values.clear();
  shape->viewer->rightClicked.Fire(MOnClickParams{nullptr, shape->viewer, 5, 5});
  MMenu* menu = shape->GetSignalTypeMenu().GetMenu();
  ASSERT_NE(menu, nullptr);
  menu->SetSelected(rectangle, false);
  MInputEvent key;
  key.key = kKeyEnter;
  key.type = kInputKeyDown;
  menu->SendEvent(key);
  key.type = kInputKeyUp;
  menu->SendEvent(key);
  GetGlobalEventProcessor().ProcessPendingEvents();
  EXPECT_DOUBLE_EQ(shape->GetGenerator().ShapePosition, double(rectangle));

  const std::string id = std::to_string(listed);
  std::vector<std::string> shapeCalls;
  std::vector<double> shapeValues;
  for (size_t i = 0, v = 0; i < host.calls.size(); ++i) {
    const bool value = host.calls[i].rfind("value ", 0) == 0;
    const std::string index = host.calls[i].substr(host.calls[i].find(' ') + 1);
    if (index == id) {
      shapeCalls.push_back(host.calls[i].substr(0, host.calls[i].find(' ')));
      if (value) shapeValues.push_back(host.values[v]);
    }
    if (value) ++v;
  }
  EXPECT_EQ(shapeCalls, (std::vector<std::string>{"begin", "value", "end"}));
  ASSERT_EQ(shapeValues.size(), 1u);
  EXPECT_DOUBLE_EQ(shapeValues[0], plugin->GetParameter(listed));
  EXPECT_DOUBLE_EQ(shapeValues[0], rectangle / 15.0);
  CloseEditor();
  plugin->hostAdapter = nullptr;
}

// The value entry as a user fills it: the text typed, OK; an error shown is
// kept.
class TypingEntry final : public MControlDialogs {
 public:
  void ShowHelpWindow(MControl&) override {}
  bool AskYesNo(MControl*, const MString&, const MString&) override { return true; }
  void ShowError(MControl*, const MString&, const MString& message) override { errors.push_back(ToUtf8(message)); }
  bool EnterText(MControl*, const MString&, const MString&, MString& text) override {
    text = MString(typed.c_str());
    return true;
  }
  std::string typed;
  std::vector<std::string> errors;
};

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}
std::string Upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Every value field of the editor whose texts are names (the shapes, the
// modes, the step and crossover kinds) takes each of its names typed in
// its value entry in any letter case, and says so when a text is none of
// them, its value left as it was.
TEST_F(ProductBandPanelTest, EveryValueWithNamesTakesThemTypedInAnyCaseAndRefusesOtherTexts) {
  plugin->editorMode = MAudioPlugin::Sliders;
  MAudioPluginEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  // In place of the product's own entry window, which the editor installs.
  TypingEntry entry;
  MControlDialogs* saved = GetControlDialogs();
  SetControlDialogs(&entry);
  const std::vector<MControlValue*> values = VisibleValues(editor);
  int32_t named = 0;
  for (MControlValue* control : values) {
    MValue* value = control->GetValue();
    if (value == nullptr) continue;
    // Its names: the texts it shows that begin with a letter (numbers with
    // units begin with a digit or a sign, a shape's blend with its share).
    std::vector<std::string> names;
    for (const MString& text : control->GetValueTexts()) {
      const std::string name = ToUtf8(text);
      if (!name.empty() && std::isalpha(static_cast<unsigned char>(name[0])) &&
          std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
    }
    if (names.size() < 2) continue;
    ++named;
    const std::string id = ToUtf8(control->GetID());
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string& name = names[names.size() - 1 - i];  // away from the default first
      entry.typed = i % 2 == 0 ? Lower(name) : Upper(name);
      control->AskNewValue(false);
      EXPECT_EQ(ToUtf8(value->GetText()), name) << id << ": typed \"" << entry.typed << "\"";
    }
    const std::string before = ToUtf8(value->GetText());
    entry.errors.clear();
    entry.typed = "Rectangel";
    control->AskNewValue(false);
    EXPECT_EQ(ToUtf8(value->GetText()), before) << id;
    EXPECT_EQ(entry.errors.size(), 1u) << id << ": nothing said of a text that names nothing";
    if (entry.errors.empty()) continue;
    EXPECT_NE(entry.errors[0].find("\"Rectangel\""), std::string::npos) << entry.errors[0];
    EXPECT_NE(entry.errors[0].find(names[0]), std::string::npos) << entry.errors[0];
  }
  // The band's shape, its mode and its synchronisation's type at least.
  EXPECT_GE(named, 3);
  // The shape editor's main shape, by each of its names and a blend.
  auto* body = dynamic_cast<MMultiBandEditorContentsHalf*>(plugin->GetEditorContents());
  ASSERT_NE(body, nullptr);
  MSignalGeneratorEditor* shape = ShapeEditorOf(*body->panels[0]);
  ASSERT_NE(shape, nullptr);
  MControlValue* main = shape->sectionControls[0];
  ASSERT_NE(main, nullptr);
  for (int32_t i = 0; i < 16; ++i) {
    const std::string name = MSignalGenerator::GetBuiltInShapeName(i);
    entry.typed = i % 2 == 0 ? Lower(name) : Upper(name);
    main->AskNewValue(false);
    EXPECT_DOUBLE_EQ(shape->shape, double(i)) << entry.typed;
  }
  entry.typed = "30% sine, 70% harmonics";
  main->AskNewValue(false);
  EXPECT_NEAR(shape->shape, 5.7, 1e-9);
  entry.typed = "3";
  main->AskNewValue(false);
  EXPECT_DOUBLE_EQ(shape->shape, 3.0);
  SetControlDialogs(saved);
  CloseEditor();
}

}  // namespace
