#pragma once
// Small stand-ins for the audio plug-in tests: a parameter block that
// records what reaches it, a host adapter that records what the plug-in
// sends, and a sink that collects reports of unexpected exceptions.

#include "foundation/MException.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "support/MStringPrinting.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace vellisant::test {

// A block of `count` parameters with stored values; names are the name
// prefix followed by the local index unless names are given.
class RecordingBlock : public MAudioPlugin::AutomationAdapter {
 public:
  struct SetCall {
    int32_t local;
    double value;
    bool silent;
  };
  enum class Failure { None, Framework, Other };

  explicit RecordingBlock(int32_t parameters, int32_t orderKey = 0) : values(size_t(parameters), 0.0) {
    count = parameters;
    order = orderKey;
  }
  ~RecordingBlock() override {
    if (destroyed != nullptr) *destroyed += 1;
    if (destructionLog != nullptr) destructionLog->push_back("block");
  }

  void SetValue(int32_t local, double value01, bool silent) override {
    Fail();
    setCalls.push_back({local, value01, silent});
    values[size_t(local)] = value01;
  }
  double GetValue(int32_t local) override {
    Fail();
    return values[size_t(local)];
  }
  MString GetName(int32_t local) override {
    Fail();
    if (size_t(local) < names.size()) return names[size_t(local)];
    return MString("P") + MString::FromInteger(local);
  }
  MString GetValueText(int32_t local) override { return MString("text ") + MString::FromInteger(local); }
  int32_t GetType(int32_t) override {
    Fail();
    return 3;
  }
  double GetDefaultValue(int32_t) override { return 0.25; }
  bool IsInterpolated(int32_t local) override {
    return size_t(local) < interpolated.size() && interpolated[size_t(local)];
  }
  void NotifyValueChanged() override {
    ++notifications;
    if (notificationLog != nullptr) notificationLog->push_back(this);
  }
  bool IsRandomizable() override { return randomizable; }

  std::vector<double> values;
  std::vector<MString> names;
  std::vector<bool> interpolated;
  std::vector<SetCall> setCalls;
  bool randomizable = true;
  Failure failure = Failure::None;
  int notifications = 0;
  std::vector<RecordingBlock*>* notificationLog = nullptr;
  int* destroyed = nullptr;
  std::vector<std::string>* destructionLog = nullptr;

 private:
  void Fail() const {
    if (failure == Failure::Framework) throw MException(MString("block failed"));
    if (failure == Failure::Other) throw std::runtime_error("block failed");
  }
};

class RecordingHostAdapter : public MAudioPluginAdapter {
 public:
  struct Automation {
    int32_t index;
    double value;
  };

  void SendAutomation(int32_t index, double value01) override { automation.push_back({index, value01}); }
  void SendBypassAutomation(bool) override {}
  void GenerateMIDIEvent(int32_t, const uint8_t (&)[4]) override {}
  void ReportLatency() override { ++latencyReports; }
  bool ChangeEditorSize(const MVector2DT<int32_t>& size) override {
    requestedSizes.push_back(size);
    return acceptSize;
  }

  std::vector<Automation> automation;
  std::vector<MVector2DT<int32_t>> requestedSizes;
  int latencyReports = 0;
  bool acceptSize = true;
};

// Collects the reports of unexpected exceptions while it lives.
class ReportCollector {
 public:
  ReportCollector() : previous_(SetSystemExceptionSink(&Collect)) { Reports().clear(); }
  ~ReportCollector() { SetSystemExceptionSink(previous_); }
  ReportCollector(const ReportCollector&) = delete;
  ReportCollector& operator=(const ReportCollector&) = delete;

  static std::vector<std::string>& Reports() {
    static std::vector<std::string> reports;
    return reports;
  }

 private:
  static void Collect(const MString& text) { Reports().push_back(ToUtf8(text)); }
  MSystemExceptionSink previous_;
};

// The framework's generator, computed here independently: the state after
// one draw and the 15-bit number it gives.
inline uint32_t NextLcgState(uint32_t state) { return state * 214013u + 2531011u; }
inline int32_t LcgDraw15(uint32_t state) { return int32_t((state >> 16) & 0x7FFF); }

}  // namespace vellisant::test
