/*
 * Carries the plug-in's editor into a host window and passes calls both ways between host and
 * adapter. The host enters through the function table kInterface, whose entries turn the opaque
 * handle back into an editor object and run its methods inside CallGuarded. Create picks the host
 * features out of the list, builds the object and opens the window; from then on host values go to
 * the adapter, and edits come back from it as port writes and touches. The adapter's editor
 * pointer allows one editor at a time, and a null adapter_ turns host calls into no-ops.
 */
#include "host/lv2/MAudioPluginLV2AdapterEditor.h"

#include "foundation/MException.h"
#include "host/MHostEditorEmbedding.h"
#include "host/lv2/MAudioPluginLV2Adapter.h"
#include "host/lv2/MLV2PortTable.h"
#include "plugin/MPluginWindowSystem.h"

#include <cstring>

namespace {

MAudioPluginLV2AdapterEditor* Of(LV2UI_Handle handle) noexcept {
  return static_cast<MAudioPluginLV2AdapterEditor*>(handle);
}

// The header pointer must be the instance's MLV2InstanceHeader itself, since it arrives as void
// and is cast straight back. A null controller is let through, as it is just handed back to the
// host with each write.
LV2UI_Handle CreateEntry(void* header, LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                         const LV2_Feature* const* features) {
  if (header == nullptr || write == nullptr || widget == nullptr) return nullptr;
  return CallGuarded("LV2 UI instantiate", static_cast<LV2UI_Handle>(nullptr), [&]() -> LV2UI_Handle {
    auto* adapter = static_cast<MAudioPluginLV2Adapter*>(static_cast<MLV2InstanceHeader*>(header)->adapter);
    return adapter != nullptr ? MAudioPluginLV2AdapterEditor::Create(*adapter, write, controller, widget, features)
                              : nullptr;
  });
}

void CleanupEntry(LV2UI_Handle handle) {
  CallGuarded("MAudioPluginLV2AdapterEditor::cleanup", [&] { delete Of(handle); });
}

void PortEventEntry(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
  if (MAudioPluginLV2AdapterEditor* editor = Of(handle))
    CallGuarded("MAudioPluginLV2AdapterEditor::PortEvent", [&] { editor->PortEvent(port, size, format, buffer); });
}

int IdleEntry(LV2UI_Handle handle) {
  if (MAudioPluginLV2AdapterEditor* editor = Of(handle))
    CallGuarded("MAudioPluginLV2AdapterEditor::Idle", [&] { editor->Idle(); });
  // In the LV2 idle interface a non-zero result tells the host that the UI was closed, so 0 keeps
  // the calls coming.
  return 0;
}

int ResizeEntry(LV2UI_Handle handle, int width, int height) {
  MAudioPluginLV2AdapterEditor* editor = Of(handle);
  if (editor == nullptr) return 1;
  // LV2 reports success as 0, so the method's true becomes 0 and its false becomes 1.
  return CallGuarded("MAudioPluginLV2AdapterEditor::ApplyHostSize", 1,
                     [&] { return editor->ApplyHostSize(width, height) ? 0 : 1; });
}

const MLV2EditorInterface kInterface = {&CreateEntry, &CleanupEntry, &PortEventEntry, &IdleEntry, &ResizeEntry};

// A side of the editor as the host takes it; a window of 4 pixels or less
// is none.
int SideOf(int32_t length) { return length <= 4 ? 0 : int(length); }

}  // namespace

const MLV2EditorInterface* MAudioPluginLV2AdapterEditor::GetInterface() noexcept { return &kInterface; }

MAudioPluginLV2AdapterEditor* MAudioPluginLV2AdapterEditor::Create(MAudioPluginLV2Adapter& adapter,
                                                                   LV2UI_Write_Function write,
                                                                   LV2UI_Controller controller, LV2UI_Widget* widget,
                                                                   const LV2_Feature* const* features) {
  void* parent = nullptr;
  const LV2UI_Resize* resize = nullptr;
  const LV2UI_Touch* touch = nullptr;
  // The list ends at a null entry and may itself be null. If a feature is listed twice, the later
  // one wins.
  for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f) {
    const char* uri = (*f)->URI;
    if (uri == nullptr) continue;
    if (std::strcmp(uri, LV2_UI__parent) == 0) parent = (*f)->data;
    if (std::strcmp(uri, LV2_UI__resize) == 0) resize = static_cast<const LV2UI_Resize*>((*f)->data);
    if (std::strcmp(uri, LV2_UI__touch) == 0) touch = static_cast<const LV2UI_Touch*>((*f)->data);
  }
  // One instance shows one UI at a time.
  if (parent == nullptr || adapter.GetEditor() != nullptr) return nullptr;
  auto* editor = new MAudioPluginLV2AdapterEditor(adapter, reinterpret_cast<std::uintptr_t>(parent), write, controller,
                                                  resize, touch);
  if (!editor->Open()) {
    delete editor;
    return nullptr;
  }
  // The editor's own window is the plug-in's and sits inside the parent,
  // which stands for it.
  *widget = parent;
  return editor;
}

// A feature whose function pointer is null is stored as null, so later code need test just resize_
// or touch_ before calling through it.
MAudioPluginLV2AdapterEditor::MAudioPluginLV2AdapterEditor(MAudioPluginLV2Adapter& adapter, std::uintptr_t parent,
                                                           LV2UI_Write_Function write, LV2UI_Controller controller,
                                                           const LV2UI_Resize* resize, const LV2UI_Touch* touch)
    : adapter_(&adapter),
      parent_(parent),
      write_(write),
      controller_(controller),
      resize_(resize != nullptr && resize->ui_resize != nullptr ? resize : nullptr),
      touch_(touch != nullptr && touch->touch != nullptr ? touch : nullptr),
      touching_(size_t(adapter.GetPorts().GetParameterCount()), 0) {}

// Gestures still open are ended first, so the host is not left with a held parameter. The adapter
// keeps pointing here until the embedding has closed.
MAudioPluginLV2AdapterEditor::~MAudioPluginLV2AdapterEditor() {
  if (adapter_ == nullptr) return;
  for (int32_t i = 0; i < int32_t(touching_.size()); ++i)
    if (touching_[size_t(i)] != 0) Touch(i, false);
  MHostEditorEmbedding::Close(adapter_->GetPlugin());
  adapter_->AttachEditor(nullptr);
}

bool MAudioPluginLV2AdapterEditor::Open() {
  MAudioPlugin& plugin = adapter_->GetPlugin();
  MVector2DT<int32_t> size;
  if (!MHostEditorEmbedding::Measure(plugin, size)) return false;
  // Attached before the host is asked for a size and before the window opens, so calls reaching
  // the adapter meanwhile find this editor. A failed open takes it back.
  adapter_->AttachEditor(this);
  if (resize_ != nullptr) resize_->ui_resize(resize_->handle, SideOf(size.x), SideOf(size.y));
  if (!MHostEditorEmbedding::Open(plugin, parent_)) {
    adapter_->AttachEditor(nullptr);
    return false;
  }
  return true;
}

void MAudioPluginLV2AdapterEditor::PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
  // Format 0 is LV2's plain float for a control port; other formats are ignored.
  if (adapter_ == nullptr || format != 0 || size != sizeof(float) || buffer == nullptr) return;
  adapter_->ShowHostValue(port, *static_cast<const float*>(buffer));
}

void MAudioPluginLV2AdapterEditor::Idle() {
  if (adapter_ == nullptr) return;
  adapter_->GetPlugin().ProcessUpdate();
  if (MPluginWindowSystem* windows = GetPluginWindowSystem()) windows->PumpMessages();
}

bool MAudioPluginLV2AdapterEditor::ApplyHostSize(int32_t width, int32_t height) {
  if (adapter_ == nullptr) return false;
  return MHostEditorEmbedding::ApplyHostSize(adapter_->GetPlugin(), MVector2DT<int32_t>{width, height});
}

void MAudioPluginLV2AdapterEditor::WriteParameter(int32_t index, float portValue) {
  // A value outside a gesture is a gesture of its own, as hosts record
  // touch automation only inside one.
  if (index < 0 || index >= int32_t(touching_.size())) return;
  // With no gesture open, the host sees touch, write, release; between BeginEdit and EndEdit it
  // sees the write alone.
  const bool own = touching_[size_t(index)] == 0;
  if (own) Touch(index, true);
  write_(controller_, MLV2PortTable::kFirstParameter + uint32_t(index), sizeof(float), 0, &portValue);
  if (own) Touch(index, false);
}

// Repeating the current state does nothing: two grabs of parameter 2 send one touch, and one
// release ends it. The flag is kept even when the host has no touch feature.
void MAudioPluginLV2AdapterEditor::Touch(int32_t index, bool grabbed) {
  // Gestures of several parameters overlap (one pick sets a shape and the
  // values that go with it): each stays open until its own end.
  if (index < 0 || index >= int32_t(touching_.size()) || (touching_[size_t(index)] != 0) == grabbed) return;
  touching_[size_t(index)] = grabbed ? 1 : 0;
  if (touch_ != nullptr) touch_->touch(touch_->handle, MLV2PortTable::kFirstParameter + uint32_t(index), grabbed);
}

bool MAudioPluginLV2AdapterEditor::RequestSize(const MVector2DT<int32_t>& size) {
  if (resize_ == nullptr) return false;
  // The host answers 0 when it accepts. A request of 800 by 3 goes out as 800 by 0.
  return resize_->ui_resize(resize_->handle, SideOf(size.x), SideOf(size.y)) == 0;
}
