#pragma once
// The LV2 UI of one instance: the plug-in's editor window in the host's
// window (ui:parent). The UI binary reaches it through the host's instance
// access and the instance's header (MLV2EditorInterface.h). It pumps
// the window system when the host calls its idle interface, shows the
// values the host sends (port_event) and writes the editor's edits to the
// parameters' ports inside touch gestures. Without instance access or a
// parent window there is no UI.
//
// Threads: the host's UI thread.

#include "foundation/MVector2DT.h"
#include "host/lv2/MLV2EditorInterface.h"

#include <cstdint>
#include <lv2/ui/ui.h>
#include <vector>

class MAudioPluginLV2Adapter;

class MAudioPluginLV2AdapterEditor {
 public:
  // The functions the instance's header hands the UI binary.
  static const MLV2EditorInterface* GetInterface() noexcept;
  // Null when a feature it needs is missing or the editor cannot open.
  static MAudioPluginLV2AdapterEditor* Create(MAudioPluginLV2Adapter& adapter, LV2UI_Write_Function write,
                                              LV2UI_Controller controller, LV2UI_Widget* widget,
                                              const LV2_Feature* const* features);

  // resize and touch: the host's features, each may be null.
  MAudioPluginLV2AdapterEditor(MAudioPluginLV2Adapter& adapter, std::uintptr_t parent, LV2UI_Write_Function write,
                               LV2UI_Controller controller, const LV2UI_Resize* resize, const LV2UI_Touch* touch);
  ~MAudioPluginLV2AdapterEditor();
  MAudioPluginLV2AdapterEditor(const MAudioPluginLV2AdapterEditor&) = delete;
  MAudioPluginLV2AdapterEditor& operator=(const MAudioPluginLV2AdapterEditor&) = delete;

  // Puts the editor into the parent window and attaches itself to the
  // adapter; false when there is no editor.
  bool Open();
  void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer);
  // The host's idle call: what waits for the plug-in and the window system.
  void Idle();
  // The host's size for the editor.
  bool ApplyHostSize(int32_t width, int32_t height);

  // From the adapter.
  void WriteParameter(int32_t index, float portValue);
  void Touch(int32_t index, bool grabbed);
  bool RequestSize(const MVector2DT<int32_t>& size);
  // The instance went before its UI: nothing reaches it any more.
  void DetachAdapter() noexcept { adapter_ = nullptr; }

 private:
  MAudioPluginLV2Adapter* adapter_;  // not owned
  std::uintptr_t parent_;
  LV2UI_Write_Function write_;
  LV2UI_Controller controller_;
  const LV2UI_Resize* resize_ = nullptr;
  const LV2UI_Touch* touch_ = nullptr;
  // By parameter: 1 while a gesture touches it.
  std::vector<uint8_t> touching_;
};
