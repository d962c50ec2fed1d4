// The LV2 UI binary (Vellisant.lv2/VellisantUI.so): nothing of the
// framework, only the way to the editor of the instance it is given. The
// host's instance access hands over the instance's handle, whose header
// (host/lv2/MLV2EditorInterface.h) holds the plug-in binary's editor
// functions; a handle without that header, or no instance access, has no
// UI.

#include "host/lv2/MLV2EditorInterface.h"

#include <cstring>
#include <lv2/instance-access/instance-access.h>
#include <new>

#define VELLISANT_UI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* kUIURI = "https://quorvane.com/plugins/vellisant#ui";

// The handle the host holds points to this pair, so each callback reaches the editor's functions
// together with the editor's own handle. The interface is borrowed: Cleanup frees the pair but not
// what editor points to.
struct UI {
  const MLV2EditorInterface* editor;
  LV2UI_Handle handle;
};

LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
  const MLV2InstanceHeader* header = nullptr;
  // The feature array ends with a null pointer. The loop runs on after a match, so with duplicates
  // the last one decides.
  for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f) {
    if ((*f)->URI != nullptr && std::strcmp((*f)->URI, LV2_INSTANCE_ACCESS_URI) == 0)
      header = static_cast<const MLV2InstanceHeader*>((*f)->data);
  }
  // The magic and version must match before the header's editor pointer is relied on.
  if (header == nullptr || header->magic != MLV2InstanceHeader::kMagic ||
      header->version != MLV2InstanceHeader::kVersion || header->editor == nullptr)
    return nullptr;
  const MLV2EditorInterface* editor = header->editor;
  // Allocating the pair before the editor means that a failed allocation leaves no editor to clean
  // up.
  UI* ui = new (std::nothrow) UI{editor, nullptr};
  if (ui == nullptr) return nullptr;
  ui->handle = editor->create(const_cast<MLV2InstanceHeader*>(header), write, controller, widget, features);
  if (ui->handle == nullptr) {
    delete ui;
    return nullptr;
  }
  return ui;
}

void Cleanup(LV2UI_Handle handle) {
  UI* ui = static_cast<UI*>(handle);
  if (ui == nullptr) return;
  // The editor goes first, since its handle and functions are reached through ui.
  ui->editor->cleanup(ui->handle);
  delete ui;
}

void PortEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
  if (UI* ui = static_cast<UI*>(handle)) ui->editor->portEvent(ui->handle, port, size, format, buffer);
}

int Idle(LV2UI_Handle handle) {
  UI* ui = static_cast<UI*>(handle);
  // Nonzero tells the host that the UI is closed, which is also the answer for a null handle.
  return ui != nullptr ? ui->editor->idle(ui->handle) : 1;
}

int Resize(LV2UI_Feature_Handle handle, int width, int height) {
  UI* ui = static_cast<UI*>(handle);
  return ui != nullptr ? ui->editor->resize(ui->handle, width, height) : 1;
}

const LV2UI_Idle_Interface kIdle = {&Idle};
// The handle member stays null because a host that gets this as extension data passes the UI's
// handle to Resize itself.
const LV2UI_Resize kResize = {nullptr, &Resize};

const void* ExtensionData(const char* uri) {
  if (uri == nullptr) return nullptr;
  if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdle;
  if (std::strcmp(uri, LV2_UI__resize) == 0) return &kResize;
  return nullptr;
}

const LV2UI_Descriptor kDescriptor = {kUIURI, &Instantiate, &Cleanup, &PortEvent, &ExtensionData};

}  // namespace

VELLISANT_UI_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index);

VELLISANT_UI_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  return index == 0 ? &kDescriptor : nullptr;
}
