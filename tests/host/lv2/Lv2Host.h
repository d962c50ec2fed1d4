#pragma once
// A small LV2 host for the tests: loads the bundle's binary, maps URIs,
// instantiates the plug-in at a rate and runs it block by block with every
// control port at its value of the bundle's description (a fresh instance's,
// read from the port table the test gives), and saves and restores its state
// through the state interface.

#include <cstdint>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <map>
#include <string>
#include <vector>

namespace vellisant::test {

class Lv2Host {
 public:
  // The binary of the bundle; Loaded() false when it cannot be opened.
  explicit Lv2Host(const std::string& binary);
  ~Lv2Host();
  Lv2Host(const Lv2Host&) = delete;
  Lv2Host& operator=(const Lv2Host&) = delete;

  bool Loaded() const { return descriptor_ != nullptr; }
  // controls: by port index, the values the control inputs start with;
  // ports: the port count.
  bool Instantiate(double rate, uint32_t ports, const std::map<uint32_t, float>& controls, int32_t maxBlock);
  float& Control(uint32_t port) { return controls_[port]; }
  // One block of the main inputs (the side-chain silent) into outputs.
  void Run(const float* left, const float* right, float* outLeft, float* outRight, uint32_t frames);
  // The state's properties as the host keeps them.
  struct Property {
    uint32_t type = 0;
    uint32_t flags = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const Property&) const = default;
  };
  LV2_State_Status Save(std::map<uint32_t, Property>& properties);
  LV2_State_Status Restore(const std::map<uint32_t, Property>& properties);
  uint32_t Map(const char* uri);
  LV2_Handle Handle() const { return handle_; }
  const LV2_Descriptor* Descriptor() const { return descriptor_; }

 private:
  void* library_ = nullptr;
  const LV2_Descriptor* descriptor_ = nullptr;
  LV2_Handle handle_ = nullptr;
  std::map<std::string, uint32_t> uris_;
  LV2_URID_Map map_{};
  LV2_Feature mapFeature_{};
  std::vector<float> controls_;
  std::vector<float> silence_;
  std::vector<uint8_t> eventsIn_;
  std::vector<uint8_t> eventsOut_;
  float latency_ = 0.0f;
  uint32_t sequence_ = 0;
};

}  // namespace vellisant::test
