#pragma once
// The host adapters' editors on the off-screen backend: the plug-in's
// editor half installed, a module that owns the GUI context the plug-in
// makes (a window system that records what it dispatches, a test style),
// a fresh home, and a test plug-in whose editor has the size its contents
// give, records the keys it is sent and counts the editors made.

#include "display/offscreen/offscreen_backend.h"
#include "graphics/base/MInputEvent.h"
#include "graphics/base/TestStyle.h"
#include "host/vst3/Vst3TestPlugin.h"
#include "plugin/editor/MAudioPluginEditor.h"
#include "plugin/editor/MPluginEditorHalf.h"
#include "streams/MStdFileStream.h"
#include "streams/module/MModuleInstance.h"
#include "support/TempHome.h"
#include "windowing/MWindowsModule.h"
#include "windowing/WindowSystemFixture.h"
#include "windowing/styles/MTexturedStyle.h"

#include <memory>
#include <string>
#include <vector>

namespace vellisant::test {

class EditorTestPlugin : public Vst3TestPlugin {
 public:
  using Size = MVector2DT<int32_t>;

  // What the editor saw; it outlives the plug-in object, whose base
  // destructor deletes the editor.
  struct Record {
    std::vector<MInputEvent> keys;
    bool handlesKeys = true;
  };

  class RecordingEditor : public MEditor {
   public:
    RecordingEditor(MControl* parent, const MString& id, EditorTestPlugin& owner)
        : MEditor(parent, id, &owner), record_(owner.record) {}
    bool DispatchEvent(const MInputEvent& event) override {
      if (event.type != kInputKeyDown && event.type != kInputKeyUp && event.type != kInputCharacter)
        return MEditor::DispatchEvent(event);
      record_->keys.push_back(event);
      return record_->handlesKeys;
    }

   private:
    std::shared_ptr<Record> record_;
  };

  MEditor* CreateEditorWindow(MControl* parent, const MString& name) override {
    return new RecordingEditor(parent, name, *this);
  }
  // The contents' size, which the window's layout keeps as laid-out
  // controls of that size would: the plug-in's minimum editor size, which
  // PrepareEditor gives the editor.
  void CreateEditorContents() override {
    ++contents;
    if (contentsAreMinimum) minimumEditorSize = contentsSize;
    GetPluginEditor(*this)->SetSize(contentsSize);
  }
  bool CreateEditor() override {
    const bool made = Vst3TestPlugin::CreateEditor();
    if (made) ++editorsMade;
    return made;
  }
  void ProcessUpdate() override { ++updates; }
  // The contents' size is what this editor's layout depends on.
  MString GetEditorLayoutKey() override {
    return Vst3TestPlugin::GetEditorLayoutKey() +
           MString::FromFormat("|%dx%d|%d", int(contentsSize.x), int(contentsSize.y), int(contentsAreMinimum));
  }

  MEditor& Editor() { return *GetPluginEditor(*this); }

  Size contentsSize{400, 250};
  bool contentsAreMinimum = true;
  int contents = 0;
  int editorsMade = 0;
  int updates = 0;
  std::shared_ptr<Record> record = std::make_shared<Record>();
};

class HostEditorTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    InstallPluginEditor();
    SetModuleFactory([]() -> MModule* { return new MWindowsModule; });
    MCreateModuleInstance();
    ASSERT_NE(GetModuleInstance(), nullptr);
    MPluginEditorHalf::SetContextMaker(&MakeOffscreenContext);
  }
  void TearDown() override {
    DeleteModuleInstance();
    if (MWindows::GetInstance() != nullptr) {
      delete MWindows::GetInstance();
      MWindows::SetInstance(nullptr);
    }
    system_ = nullptr;
    styleFile_.clear();
    MPluginEditorHalf::SetContextMaker(nullptr);
    SetModuleFactory(nullptr);
    TempHome::TearDown();
  }

  // Null until the first editor made the context.
  static DispatchRecordingWindowSystem* System() { return system_; }
  // Before the first editor: the context's style is the textured style of
  // the definition file, as the product's users see it, not the test style.
  static void UseStyleFile(const std::string& path) { styleFile_ = path; }
  // The backend's record of the editor's window.
  static const platform::offscreen_backend::window_record* WindowOf(MControl& editor) {
    return system_ != nullptr ? system_->offscreen.find(system_->GetWindowHandle(editor)) : nullptr;
  }

 private:
  static void MakeOffscreenContext(MModule* module) {
    system_ = new DispatchRecordingWindowSystem(new platform::offscreen_backend);
    MStyle* style = nullptr;
    if (styleFile_.empty()) {
      style = new TestStyle;
    } else {
      auto* textured = new MTexturedStyle;
      MStdFileStream file(MString(styleFile_.c_str()), MStdFileStream::kRead);
      textured->Load(file);
      style = textured;
    }
    MWindows::CreateInstance(module, style, system_);
  }
  static inline DispatchRecordingWindowSystem* system_ = nullptr;
  static inline std::string styleFile_;
};

}  // namespace vellisant::test
