#pragma once
// Helpers of the preset tests: trees from text, the random sequence worked
// out on its own, a presets folder in a temporary home, and a preset
// subject of a kind of its own with a recording window-system fake.

#include "foundation/threads/MEvent.h"
#include "presets/MPresetManagerT.h"
#include "presets/MPresetStore.h"
#include "presets/MPresetUserInterface.h"
#include "streams/xml/MXMLItem.h"
#include "streams/xml/XMLTestTools.h"
#include "support/TempHome.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace presettest {

using xmltest::Dump;
using xmltest::MessageOf;
using xmltest::Text;
using xmltest::U8;

inline std::unique_ptr<MXMLItem> Parse(const std::string& xml) {
  auto item = std::make_unique<MXMLItem>(MString());
  EXPECT_TRUE(xmltest::LoadText(*item, xml)) << xml;
  return item;
}

// The generator rule, worked out here: state * 214013 + 2531011 (mod 2^32);
// a draw is the new state >> 16.
struct Lcg {
  uint32_t state;
  uint32_t Draw() {
    state = state * 214013u + 2531011u;
    return state >> 16;
  }
  bool Coin() { return (Draw() & 1) != 0; }
  uint32_t After(int draws) const {
    Lcg copy{state};
    for (int i = 0; i < draws; ++i) copy.Draw();
    return copy.state;
  }
};

// The maker's folder inside a temporary home, set as the presets folder;
// the folder above it is the previous location of presets files.
class PresetFolderTest : public vellisant::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    above_ = Home() + "/data";
    folder_ = above_ + "/Quorvane";
    std::filesystem::create_directories(folder_);
    MPresetStore::SetFolder(xmltest::Text(folder_));
  }
  void TearDown() override {
    MPresetStore::SetFolder(MString());
    TempHome::TearDown();
  }

  std::string FolderPath(const std::string& name) const { return folder_ + "/" + name; }
  std::string AbovePath(const std::string& name) const { return above_ + "/" + name; }
  static void WriteText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  static std::unique_ptr<MXMLItem> Load(const std::string& path) {
    auto item = std::make_unique<MXMLItem>(MString());
    item->LoadFromFile(xmltest::Text(path));
    return item;
  }
  // The names of the folder's entries, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string above_;
  std::string folder_;
};

// A subject whose load records what it got.
class FakeSubject : public MObject {
 public:
  std::vector<std::string> loaded;  // Dump of every element loaded
  std::vector<std::string> names;   // and its "name"
  std::vector<MObject*> requesters;
  bool refuse = false;         // the load step reports nothing loaded
  bool cancelStore = false;    // the store step is cancelled
  std::string settings = "s";  // what the store steps write
  int stores = 0;
};

// A control pointer for identity only; never dereferenced.
inline MObject* FakeControl(int n) { return reinterpret_cast<MObject*>(uintptr_t(0x1000 + 16 * n)); }

// Records the window-system calls; answers as told.
class FakeUserInterface : public MPresetUserInterface {
 public:
  FakeUserInterface() { previous_ = Set(this); }
  ~FakeUserInterface() override { Set(previous_); }

  void UpdateControl(MObject* control) override { updated.push_back(control); }
  MObject* GetControl(MObject* source) override { return source == clickSource ? clickControl : nullptr; }
  bool ChooseFile(const MPresetFileRequest& request, MObject* owner, MString& path) override {
    requests.push_back(request);
    owners.push_back(owner);
    if (chosenPath.empty()) return false;
    path = xmltest::Text(chosenPath);
    return true;
  }
  bool AskQuestion(const MString& text, MObject* owner, bool yesIsDefault = true) override {
    questions.push_back(U8(text));
    yesDefaults.push_back(yesIsDefault);
    owners.push_back(owner);
    return answer;
  }
  void ShowError(MObject* owner, const MString& message) override {
    errors.push_back(U8(message));
    owners.push_back(owner);
  }

  std::vector<MObject*> updated;
  std::vector<MPresetFileRequest> requests;
  std::vector<std::string> questions;
  std::vector<bool> yesDefaults;  // per question
  std::vector<std::string> errors;
  std::vector<MObject*> owners;
  std::string chosenPath;
  bool answer = true;
  MObject* clickSource = nullptr;
  MObject* clickControl = nullptr;

 private:
  MPresetUserInterface* previous_ = nullptr;
};

// Counts the change events delivered.
class ChangeListener : public MEventTarget {
 public:
  void OnChange(MOnNotifyParams& params) { sources.push_back(params.source); }
  std::vector<MObject*> sources;
};

}  // namespace presettest

template <>
struct MPresetKind<presettest::FakeSubject> {
  using Manager = MPresetManagerT<presettest::FakeSubject>;
  static bool Load(Manager& manager, MXMLItem& plain, MObject* requester) {
    presettest::FakeSubject& subject = *manager.GetOwner();
    if (subject.refuse) return false;
    subject.loaded.push_back(presettest::Dump(plain));
    subject.names.push_back(presettest::U8(plain.GetAttributeOrDefault("name", "")));
    subject.requesters.push_back(requester);
    return true;
  }
  static bool Store(Manager& manager, MXMLItem& preset) {
    presettest::FakeSubject& subject = *manager.GetOwner();
    ++subject.stores;
    if (subject.cancelStore) return false;
    preset.SetAttribute("value", xmltest::Text(subject.settings));
    return true;
  }
  static bool Resave(Manager& manager, MXMLItem& preset, uint32_t count, MObject*) {
    presettest::FakeSubject& subject = *manager.GetOwner();
    ++subject.stores;
    preset.SetAttribute("count", MString::FromInteger(count));
    new MXMLItem(&preset, xmltest::Text(subject.settings));
    return true;
  }
};
