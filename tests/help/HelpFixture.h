/*
 * Shared ground for the documentation tests. HelpTest builds a module, an off-screen window system
 * and a dialog recorder on top of a temporary home, and takes them down in an order that leaves no
 * global pointing at a dead object. HelpProbe controls supply the help under test, StringStream
 * collects what is written, and ImageWindowSystem stands in for a real window picture.
 */
#pragma once
// Documentation on the off-screen backend: a module with a name and a
// documentation folder in a fresh home, a window system whose window image
// is a plain picture of the root's size, a recording error seam, and
// controls whose help the test sets.

#include "controls/buttons/MCaptionButton.h"
#include "controls/core/ControlFixture.h"
#include "controls/core/MControlDialogs.h"
#include "graphics/MBitmap.h"
#include "streams/MEncoding.h"
#include "streams/MStream.h"
#include "streams/module/MModule.h"
#include "streams/module/MPath.h"
#include "streams/xml/MXMLItem.h"
#include "support/TempHome.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vellisant::test {

// Keeps everything written in one string, so the pieces a writer sends can be compared as a whole.
class StringStream : public MStream {
 public:
  void Write(const uint8_t* data, int32_t count) override { bytes.append(reinterpret_cast<const char*>(data), count); }
  std::string bytes;
};

class ImageWindowSystem : public RecordingWindowSystem {
 public:
  using RecordingWindowSystem::RecordingWindowSystem;
  // When shown is false the call fails and leaves the image as it was; otherwise the image is
  // recreated at the root's size in one plain colour.
  bool CopyWindowImage(MControlBase& window, MBitmap& image) override {
    if (!shown) return false;
    image.Create({window.root->size.x, window.root->size.y}, false);
    std::fill_n(image.GetPixels(), size_t(window.root->size.x) * size_t(window.root->size.y),
                MColor::FromRGBA(10, 20, 30, 255));
    return true;
  }
  bool shown = true;
};

class RecordingDialogs : public MControlDialogs {
 public:
  void ShowHelpWindow(MControl&) override {}
  bool AskYesNo(MControl*, const MString&, const MString&) override { return false; }
  // Message and owner are stored by the same call, so equal indexes in the two lists belong
  // together. The title is dropped.
  void ShowError(MControl* owner, const MString&, const MString& message) override {
    errors.push_back(ToUTF8String(message));
    owners.push_back(owner);
  }
  bool EnterText(MControl*, const MString&, const MString&, MString&) override { return false; }
  std::vector<std::string> errors;
  std::vector<MControl*> owners;
};

// A control with help text and, when asked, the help of a control kind.
class HelpProbe : public Probe {
 public:
  HelpProbe(MControl* parent, const char* id, MControlType type, int32_t width, int32_t height, const char* text = "")
      : Probe(parent, MString(id), width, height) {
    controlType = type;
    help = FromUTF8String(std::string(text));
  }
  // The base class adds the control's own help first. With an empty kind nothing more is added, so
  // kindText and kindLines have no effect unless kind is set.
  void CollectHelpItems(MXMLItem& item) override {
    MControl::CollectHelpItems(item);
    if (kind.empty()) return;
    item.SetAttribute(MString("controlname"), MString(kind.c_str()));
    item.SetAttribute(MString("control"), MString(kindText.c_str()));
    for (const std::string& line : kindLines)
      (new MXMLItem(&item, MString("controlitem")))->value = MString(line.c_str());
  }
  std::string kind, kindText;
  std::vector<std::string> kindLines;
};

class HelpTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    module = std::make_unique<MModule>();
    module->SetName(MString("Quorvane Vellisant"));
    module->SetDocumentationFolder(MString("Documentation"));
    // The raw pointer only gives tests access; the unique_ptr made in the next line hands
    // ownership to the window system.
    backend = new platform::offscreen_backend;
    system = new ImageWindowSystem(std::unique_ptr<platform::window_backend>(backend));
    MWindows::CreateInstance(module.get(), new RecordingStyle, system);
    context = MWindows::GetInstance();
    previousDialogs = GetControlDialogs();
    SetControlDialogs(&dialogs);
  }
  // The recorder is a member of this fixture, so the previous dialogs go back before it dies. The
  // context was created with the module and is deleted while the module still exists.
  void TearDown() override {
    SetControlDialogs(previousDialogs);
    delete context;
    MWindows::SetInstance(nullptr);
    module.reset();
    TempHome::TearDown();
  }

  std::string DocumentationFolder() const {
    return ToUTF8String(JoinPath(MModule::GetGlobalDataPath(), module->GetDocumentationFolder()));
  }
  // A missing folder counts as empty, since directory_iterator would throw. Subfolders are listed
  // by name but not entered.
  static std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    if (!std::filesystem::exists(folder)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      names.insert(entry.path().filename().string());
    return names;
  }
  // Text after the last line break is kept as a line of its own: "a\nb\n" gives "a", "b" and "",
  // and an empty text gives one empty line.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
  }

  std::unique_ptr<MModule> module;
  platform::offscreen_backend* backend = nullptr;
  ImageWindowSystem* system = nullptr;
  MWindows* context = nullptr;
  RecordingDialogs dialogs;
  MControlDialogs* previousDialogs = nullptr;
};

}  // namespace vellisant::test
