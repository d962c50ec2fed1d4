#pragma once
// The plug-in's window services over the GUI context (MPluginWindowSystem),
// installed while a context lives: the work area, the editors' timers, the
// modifier keys and the update request. An editor's timer runs on a hidden
// control of its own that passes each tick on to the editor.
//
// Threads: GUI thread, but RequestUpdate (any thread).

#include "plugin/MPluginWindowSystem.h"
#include "windowing/MWindows.h"

#include <map>
#include <memory>

class MPluginWindowServices final : public MPluginWindowSystem, public MWindowsService {
 public:
  // The process's services, registered with the GUI context once.
  static MPluginWindowServices& Register();

  void Install(MWindows& context) override;
  void Remove() noexcept override;

  Rect GetMonitorWorkArea() override;
  void SetTimer(const void* editor, int32_t periodMs) override;
  uint8_t GetMouseKeyFlags() override;
  void RequestUpdate() override;

 private:
  class Ticker;

  MPluginWindowServices();
  ~MPluginWindowServices();

  MWindows* context_ = nullptr;
  std::map<const void*, std::unique_ptr<Ticker>> tickers_;
};
