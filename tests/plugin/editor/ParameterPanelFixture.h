#pragma once
// Parameter panels on the off-screen backend: an open editor window whose
// style gives every control a size and records what is repainted, a small
// fake host whose plug-in is only an info block
// of hand-written records and a log of the plug-in commands it was sent,
// and helpers to write records and find the controls made for them.

#include "controls/core/MControl.h"
#include "display/offscreen/offscreen_backend.h"
#include "foundation/threads/MEventProcessor.h"
#include "graphics/base/MRenderer.h"
#include "graphics/base/TestStyle.h"
#include "plugin/MPlugin.h"
#include "plugin/MPluginHost.h"
#include "plugin/editor/MPluginParameters.h"
#include "support/MStringPrinting.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vellisant::test {

// A plug-in command as the fake host's plug-in received it.
struct SentCommand {
  int32_t command;
  int64_t value;     // argument 0 as a value (the index of command 4)
  void* pointer;     // argument 0 as a pointer (the areas of commands 5 and 6)
  std::string text;  // command 4: the text of a text record at that moment
};

class FakeHost : public MPluginHost {
 public:
  FakeHost() {
    entry = &Entry;
    plugin = this;
    info = &pluginInfo;
    name = MString("Probe");
    pluginInfo.rampState.editorMode = &mode;
  }
  bool CreatePlugin() override { return false; }

  // The records become the plug-in's array, in this order.
  void SetRecords(const std::vector<MPluginParameter*>& list) {
    records.clear();
    records.reserve(list.size());
    for (MPluginParameter* each : list) {
      records.emplace_back(*each);
      delete each;
    }
    pluginInfo.parameters = records.empty() ? nullptr : records.data();
    pluginInfo.parameterCount = static_cast<int32_t>(records.size());
  }
  MPluginParameter& Record(int32_t index) { return records[size_t(index)]; }

  // The plug-in commands of one number, in order.
  std::vector<SentCommand> Sent(int32_t command) const {
    std::vector<SentCommand> list;
    for (const SentCommand& each : commands)
      if (each.command == command) list.push_back(each);
    return list;
  }

  // A host command as the plug-in sends it, on the calling thread.
  void Report(int32_t hostCommand, int32_t index = 0) {
    MPluginCallArgs args;
    if (hostCommand == MPlugin::HostCommandParameterChanged) args.SetValue(0, index);
    Dispatch(hostCommand, args);
  }

  MPluginInfo pluginInfo;
  std::vector<MPluginParameter> records;
  std::vector<SentCommand> commands;
  int32_t mode = 0;
  std::function<void(int32_t)> onParameterChanged;

 private:
  static int64_t Entry(void* object, int32_t command, MPluginCallArgs& args) {
    auto* self = static_cast<FakeHost*>(object);
    SentCommand sent{command, args.GetValue(0), args.GetPointer(0), {}};
    if (command == MPlugin::CommandParameterChanged) {
      const int32_t index = args.GetInt32(0);
      if (index >= 0 && index < self->pluginInfo.parameterCount) sent.text = ToUtf8(self->records[size_t(index)].text);
    }
    self->commands.push_back(sent);
    if (command == MPlugin::CommandParameterChanged && self->onParameterChanged)
      self->onParameterChanged(args.GetInt32(0));
    return 0;
  }
};

// --- records ---------------------------------------------------------------------------

inline MPluginParameter* Float(const char* name, double minimum, double maximum, double defaultValue,
                               const char* help = "") {
  auto* r = new MPluginParameter;
  r->InitFloat(MString::CreateCopy(name), MString::CreateCopy(name), MString::CreateCopy(help), minimum, maximum,
               defaultValue, MString(), nullptr);
  return r;
}
inline MPluginParameter* Integer(const char* name, int32_t minimum, int32_t maximum, int32_t defaultValue) {
  auto* r = new MPluginParameter;
  r->type = MPluginParameter::TypeInteger;
  r->name = r->key = MString::CreateCopy(name);
  r->asInteger.minimum = minimum;
  r->asInteger.maximum = maximum;
  r->asInteger.defaultValue = defaultValue;
  r->asInteger.value = defaultValue;
  return r;
}
inline const char* const kColours[] = {"Red", "Green", "Blue"};
inline MPluginParameter* Enumeration(const char* name, int32_t index = 0) {
  auto* r = new MPluginParameter;
  r->InitEnum(MString::CreateCopy(name), MString::CreateCopy(name), MString(), kColours, 3, index, nullptr);
  return r;
}
inline MPluginParameter* Boolean(const char* name, bool on = false) {
  auto* r = new MPluginParameter;
  r->type = MPluginParameter::TypeBool;
  r->name = r->key = MString::CreateCopy(name);
  r->asBool.state = on ? 1 : 0;
  return r;
}
inline MPluginParameter* Text(const char* name, const char* text = "") {
  auto* r = new MPluginParameter;
  r->type = MPluginParameter::TypeText;
  r->name = r->key = MString::CreateCopy(name);
  r->text = MString::CreateCopy(text);
  return r;
}
inline MPluginParameter* Group(const char* name, bool besidePrevious = false,
                               std::atomic<bool>* groupSwitch = nullptr) {
  auto* r = new MPluginParameter;
  r->InitGroup(MString::CreateCopy(name), MString(), besidePrevious, MString::CreateCopy(name), groupSwitch);
  return r;
}
inline MPluginParameter* Action(const char* name, MPluginParameter::Action action) {
  auto* r = new MPluginParameter;
  r->type = MPluginParameter::TypeAction;
  r->name = r->key = MString::CreateCopy(name);
  r->action = action;
  return r;
}
inline MPluginParameter* With(MPluginParameter* r, uint32_t set, uint32_t clear = 0) {
  r->flags.Set(set);
  r->flags.Clear(clear);
  return r;
}

// --- the editor window ---------------------------------------------------------------

// Records the controls that asked to be repainted.
class RepaintLog : public MRenderer {
 public:
  void SetOwner(void*) override {}
  void Reserved() override {}
  bool InvalidateRect(MControlBase& control, const MRect&) override {
    repainted.push_back(&control);
    return true;
  }
  void DrawControl(MControlBase&, const MRect&) override {}
  MDrawer* CreateDrawer(MControlBase&) override { return nullptr; }
  void ReleaseDrawer(MControlBase&, MDrawer*) override {}
  void UpdateBitmap(MBitmap&) override {}
  void CreateBitmap(MBitmap&, MVector2DT<int32_t>) override {}
  void OnControlHidden(MControlBase&) override {}
  void ReleaseControlBitmap(MControlBase&) override {}

  bool Repainted(const MControlBase* control) const {
    return std::find(repainted.begin(), repainted.end(), control) != repainted.end();
  }
  std::vector<MControlBase*> repainted;
};

// Every control is 60 x 20 at least; the client area is the whole control.
class PanelStyle : public TestStyle {
 public:
  PanelStyle() { renderer_ = log = new RepaintLog; }
  void GetClientRects(const MControlBase& control, MRect& outer, MRect& inner) override {
    outer = inner = {0, 0, control.GetCurrentWidth() - 1, control.GetCurrentHeight() - 1};
  }
  bool HitTest(const MControlBase& control, int32_t x, int32_t y) override {
    return control.visibleRect.Contains(x, y);
  }
  void GetMinimalSize(const MControlBase&, int32_t& width, int32_t& height) override {
    width = 60;
    height = 20;
  }
  void GetDefaultSize(const MControlBase&, int32_t& width, int32_t& height) override {
    width = 60;
    height = 20;
  }
  RepaintLog* log;
};

// A panel that records its slot 40 calls.
class RecordingPanel : public MPluginParameters {
 public:
  using MPluginParameters::MPluginParameters;
  void OnParameterChanged(int32_t index) override { changed.push_back(index); }
  std::vector<int32_t> changed;
};

class PanelTest : public ::testing::Test {
 protected:
  PanelTest() {
    backend = new platform::offscreen_backend;
    MWindows::CreateInstance(nullptr, style,
                             new MNativeWindowSystem(std::unique_ptr<platform::window_backend>(backend)));
    root = std::make_unique<MControl>(nullptr, MString("editor"));
    root->InitAsWindow(nullptr, MString("Editor"), false, {0, 0}, {900, 700});
    root->OpenWindow();
  }
  ~PanelTest() override {
    Deliver();
    root.reset();
    delete MWindows::GetInstance();
    MWindows::SetInstance(nullptr);
  }

  // A main panel in the editor window showing the host's records.
  MPluginParameters& Show(const std::vector<MPluginParameter*>& list, int32_t mode = 0, bool scrollable = false) {
    host.SetRecords(list);
    host.mode = mode;
    recording = new RecordingPanel(root.get(), MString("parameters"), false, scrollable);
    panel = recording;
    root->SetClientControl(panel);
    panel->SetPlugin(&host, false);
    return *panel;
  }

  // The GUI thread's turn: the queued calls, then what the editor's timer
  // does with the plug-ins' reports (and the calls that posted).
  static void Deliver() {
    GetGlobalEventProcessor().ProcessPendingEvents();
    MPluginParameters::DeliverAllHostReports();
    GetGlobalEventProcessor().ProcessPendingEvents();
  }

  // The first control of the id at or below `from` (depth first), or null.
  static MControl* Find(MControl* from, const char* id) {
    if (from == nullptr) return nullptr;
    if (from->GetID() == MString(id)) return from;
    for (int32_t i = 0; i < from->children.GetCount(); ++i)
      if (MControl* found = Find(from->GetChild(i), id)) return found;
    return nullptr;
  }
  MControl* Find(const char* id) const { return Find(panel, id); }
  MControl* FindAdvanced(const char* id) const {
    return panel->advancedPanel != nullptr ? Find(panel->advancedPanel, id) : nullptr;
  }

  // The ids of a control's children, in order.
  static std::vector<std::string> ChildIds(const MControl& control) {
    std::vector<std::string> ids;
    for (int32_t i = 0; i < control.children.GetCount(); ++i) ids.push_back(ToUtf8(control.GetChild(i)->GetID()));
    return ids;
  }

  // Lays the window out again and forgets what that repainted.
  void LayOut() {
    root->coreFlags.minimalSizeDetected = false;
    root->Update();
    style->log->repainted.clear();
  }

  PanelStyle* style = new PanelStyle;  // the context's
  platform::offscreen_backend* backend = nullptr;
  FakeHost host;  // outlives the window, whose panels close the plug-in's panel
  std::unique_ptr<MControl> root;
  MPluginParameters* panel = nullptr;   // a child of root
  RecordingPanel* recording = nullptr;  // the same
};

}  // namespace vellisant::test
