#pragma once
// The plug-in's window services over the GUI context (MPluginWindowSystem),
// installed while a context lives: the work area, the modifier keys, the
// update request and the host's pumping.
//
// Threads: GUI thread, but RequestUpdate (any thread).

#include "plugin/MPluginWindowSystem.h"
#include "windowing/MWindows.h"

class MPluginWindowServices final : public MPluginWindowSystem, public MWindowsService {
 public:
  // The process's services, registered with the GUI context once.
  static MPluginWindowServices& Register();

  void Install(MWindows& context) override;
  void Remove() noexcept override;

  Rect GetMonitorWorkArea() override;
  uint8_t GetMouseKeyFlags() override;
  void RequestUpdate() override;
  int GetConnectionDescriptor() override;
  int GetWakeDescriptor() override;
  void PumpMessages() override;

 private:
  MPluginWindowServices();
  ~MPluginWindowServices();

  MWindows* context_ = nullptr;
};
