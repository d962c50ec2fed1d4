#pragma once
// A plug-in with named parameters that owns modulation targets, for the
// tests of targets, multiparameters and modulators. Each parameter's text
// is its value in "units" of 100 ("42.0 u"), and a typed text is read back
// in those units, so texts that pass through a target's parameter are easy
// to tell from percent texts.

#include "adapter/MModulationTargetOwner.h"
#include "foundation/threads/MLock.h"
#include "plugin/AudioPluginTestSupport.h"
#include "plugin/MAudioPlugin.h"

#include <functional>
#include <memory>
#include <vector>

namespace vellisant::test {

class UnitsBlock : public RecordingBlock {
 public:
  UnitsBlock() : RecordingBlock(1) {}
  MString GetValueTextFrom01(int32_t, double value01) override {
    if (onText) onText();
    return DoubleToString(value01 * 100.0, 1) + MString(" u");
  }
  double ParseValueText(int32_t, const MString& text) override { return MString::ToDouble(text) * 0.01; }
  void SetValue(int32_t local, double value01, bool silent) override {
    RecordingBlock::SetValue(local, value01, silent);
    if (onSet) onSet();
  }

  std::function<void()> onText;  // runs inside every text request
  std::function<void()> onSet;   // runs after every write
};

class TargetPlugin : public MAudioPlugin, public MModulationTargetOwner {
 public:
  explicit TargetPlugin(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      blocks.push_back(std::make_unique<UnitsBlock>());
      UnitsBlock& block = *blocks.back();
      block.owned = false;
      block.names = {MString(name)};
      RegisterAutomationAdapter(&block);
    }
    IndexAutomationAdapters();
  }
  ~TargetPlugin() override { ClearAutomationAdapters(); }

  MAudioPlugin& GetTargetPlugin() override { return *this; }
  MSynchronizer& GetSettingsLock() override { return settingsLock; }
  void ReleaseMultiParameterEditor(int32_t number) override { released.push_back(number); }

  // The value last written to parameter i (0 when none was).
  double Value(int32_t i) const { return blocks[size_t(i)]->values[0]; }
  size_t Writes(int32_t i) const { return blocks[size_t(i)]->setCalls.size(); }
  size_t AllWrites() const {
    size_t n = 0;
    for (const auto& block : blocks) n += block->setCalls.size();
    return n;
  }

  std::vector<std::unique_ptr<UnitsBlock>> blocks;
  std::vector<int32_t> released;
  MLock settingsLock;
};

// The framework's generator run backwards: the state whose next state is s.
inline uint32_t PreviousLcgState(uint32_t s) {
  uint32_t inverse = 214013u;  // Newton's iteration for the inverse modulo 2^32
  for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;
  return (s - 2531011u) * inverse;
}

}  // namespace vellisant::test
