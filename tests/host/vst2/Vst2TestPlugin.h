#pragma once
// A small plug-in on the framework for the VST 2.4 tests: a stereo effect
// with a side-chain (four input names, two outputs), four parameters (one
// with a name longer than hosts show), MIDI in and out (every note comes
// back an octave up), a latency and a Store that keeps the parameter
// values as child elements of the settings root.

#include "plugin/MAudioPlugin.h"
#include "plugin/MAudioPluginAutomationAdapter.h"

#include <atomic>
#include <cstdint>

namespace vellisant::test {

class Vst2TestParameters : public MAudioPlugin::AutomationAdapter {
 public:
  static constexpr int32_t kCount = 4;
  static constexpr double kDefaults[kCount] = {0.5, 1.0, 0.25, 0.0};

  Vst2TestParameters();
  void SetValue(int32_t local, double value01, bool silent) override;
  double GetValue(int32_t local) override;
  MString GetName(int32_t local) override;
  MString GetValueText(int32_t local) override;
  MString GetUnitsText(int32_t local) override;
  double GetDefaultValue(int32_t local) override;

  std::atomic<double> values[kCount];
  std::atomic<int32_t> writes{0};  // SetValue calls, of any parameter
};

class Vst2TestPlugin : public MAudioPlugin {
 public:
  Vst2TestPlugin();
  ~Vst2TestPlugin() override;

  // Out = gain (0 to 2) x in, per channel; the side-chain is not heard.
  void Process(float** inputs, float** outputs, int32_t samples) override;
  int32_t GetLatency() override { return latency; }
  void Store(MXMLStoreContext& context) override;
  void ProcessNote(const NoteEvent& event) override;

  Vst2TestParameters* parameters = nullptr;  // owned by the plug-in's block list
  int32_t latency = 64;
  std::atomic<int32_t> notesReceived{0};
  std::atomic<int32_t> longestBlock{0};
  // Set to make the next Store in load mode throw part-way.
  bool failNextLoad = false;

  // Plug-ins alive in this library.
  static std::atomic<int32_t> live;
};

}  // namespace vellisant::test
