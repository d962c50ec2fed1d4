#pragma once
// What the LV2 UI binary (Vellisant.lv2/VellisantUI.so, made from
// src/entry/Lv2UiEntry.cpp alone) knows of a plug-in instance: the handle
// the host's instance access gives it points at this header, whose editor
// functions are the plug-in binary's. The UI binary holds nothing of the
// framework, so that the editor runs in the one copy of it the instance
// lives in.
//
// Threads: the host's UI thread.

#include <cstdint>
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

struct MLV2EditorInterface {
  // Null without the features the editor needs or when it cannot open.
  LV2UI_Handle (*create)(void* header, LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                         const LV2_Feature* const* features);
  void (*cleanup)(LV2UI_Handle editor);
  void (*portEvent)(LV2UI_Handle editor, uint32_t port, uint32_t size, uint32_t format, const void* buffer);
  int (*idle)(LV2UI_Handle editor);
  int (*resize)(LV2UI_Handle editor, int width, int height);
};

struct MLV2InstanceHeader {
  // "VELLISANT" of a kind; a handle whose header differs has no editor.
  static constexpr uint64_t kMagic = 0x564C4C53414E5401ull;
  static constexpr uint32_t kVersion = 1;

  uint64_t magic = kMagic;
  uint32_t version = kVersion;
  const MLV2EditorInterface* editor = nullptr;
  void* adapter = nullptr;  // the plug-in binary's own
};
