#pragma once
// A VST 3 host for tools and tests: loads a plug-in bundle (or its .so) the
// way a Linux host does (dlopen, ModuleEntry, GetPluginFactory, the class's
// component with its controller on the same object) and drives it through
// the binary interface alone, with the host-side objects a host hands over:
// a memory stream, parameter changes, event lists, a component handler and
// the host application.
//
// Threads: one thread drives a Vst3Host and its objects.

#include "platform/vst3/vst3_abi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vellisant::tools {

namespace vst3 = platform::vst3;

// Host-owned objects: their reference counts are kept for checks only;
// the host deletes them itself.
template <typename Interface>
class Vst3HostObject : public Interface {
 public:
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override {
    if (obj == nullptr) return vst3::kInvalidArgument;
    if (vst3::SameID(iid, vst3::FUnknown::iid) || vst3::SameID(iid, Interface::iid)) {
      *obj = static_cast<Interface*>(this);
      addRef();
      return vst3::kResultOk;
    }
    *obj = nullptr;
    return vst3::kNoInterface;
  }
  vst3::uint32 addRef() override { return ++references; }
  vst3::uint32 release() override { return --references; }
  vst3::uint32 references = 1;
};

// A stream over a byte vector; reads give at most `readPiece` bytes each.
class Vst3MemoryStream : public Vst3HostObject<vst3::IBStream> {
 public:
  vst3::tresult read(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesRead) override;
  vst3::tresult write(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesWritten) override;
  vst3::tresult seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result) override;
  vst3::tresult tell(vst3::int64* pos) override;

  std::vector<unsigned char> bytes;
  std::size_t position = 0;
  std::int32_t readPiece = 1 << 30;
  std::int32_t writeCalls = 0;
};

class Vst3ParamValueQueue final : public Vst3HostObject<vst3::IParamValueQueue> {
 public:
  vst3::ParamID getParameterId() override { return id; }
  vst3::int32 getPointCount() override { return vst3::int32(points.size()); }
  vst3::tresult getPoint(vst3::int32 index, vst3::int32& sampleOffset, vst3::ParamValue& value) override;
  vst3::tresult addPoint(vst3::int32 sampleOffset, vst3::ParamValue value, vst3::int32& index) override;

  vst3::ParamID id = 0;
  std::vector<std::pair<vst3::int32, vst3::ParamValue>> points;
};

class Vst3ParameterChanges : public Vst3HostObject<vst3::IParameterChanges> {
 public:
  vst3::int32 getParameterCount() override { return vst3::int32(queues.size()); }
  vst3::IParamValueQueue* getParameterData(vst3::int32 index) override;
  vst3::IParamValueQueue* addParameterData(const vst3::ParamID& id, vst3::int32& index) override;

  // One queue with the given points.
  void Add(vst3::ParamID id, std::vector<std::pair<vst3::int32, vst3::ParamValue>> points);
  // The last point's value of the queue of `id`; false when there is none.
  bool Last(vst3::ParamID id, vst3::ParamValue& value) const;

  // Addresses stay valid while queues are added (reserved).
  std::vector<Vst3ParamValueQueue> queues;
  Vst3ParameterChanges() { queues.reserve(1024); }
};

class Vst3EventList : public Vst3HostObject<vst3::IEventList> {
 public:
  vst3::int32 getEventCount() override { return vst3::int32(events.size()); }
  vst3::tresult getEvent(vst3::int32 index, vst3::Event& e) override;
  vst3::tresult addEvent(vst3::Event& e) override;

  std::vector<vst3::Event> events;
};

class Vst3ComponentHandler : public Vst3HostObject<vst3::IComponentHandler> {
 public:
  struct Call {
    char what;  // 'b' begin, 'p' perform, 'e' end, 'r' restart
    vst3::ParamID id;
    double value;
  };
  vst3::tresult beginEdit(vst3::ParamID id) override;
  vst3::tresult performEdit(vst3::ParamID id, vst3::ParamValue valueNormalized) override;
  vst3::tresult endEdit(vst3::ParamID id) override;
  vst3::tresult restartComponent(vst3::int32 flags) override;

  std::vector<Call> calls;
};

class Vst3HostApplication : public Vst3HostObject<vst3::IHostApplication> {
 public:
  vst3::tresult getName(vst3::String128 name) override;
  vst3::tresult createInstance(vst3::TUID cid, vst3::TUID iid, void** obj) override;
};

std::string ToUTF8(const char16_t* text, std::size_t room);

struct Vst3ClassInfo {
  std::string name, category, subCategories, vendor, version, sdkVersion;
  std::int32_t cardinality = 0;
  std::uint32_t classFlags = 0;
  unsigned char cid[16] = {};
};

struct Vst3FactoryInfo {
  std::string vendor, url, email;
  std::int32_t flags = 0;
  std::int32_t classes = 0;
  bool unicode = false;  // IPluginFactory3 reachable
  std::vector<Vst3ClassInfo> classInfo;
};

class Vst3Host {
 public:
  Vst3Host() = default;
  ~Vst3Host();
  Vst3Host(const Vst3Host&) = delete;
  Vst3Host& operator=(const Vst3Host&) = delete;

  // Opens the library of a bundle (PATH.vst3) or a .so, calls ModuleEntry
  // and takes the factory; false with Error() set when that fails.
  bool Open(const std::string& path);
  // Reads the factory's records (Unicode ones where the factory has them).
  Vst3FactoryInfo FactoryInfo() const;
  // Creates the first class's component and initialises it, finds the
  // controller on it and sets the handler; false when that fails.
  bool Create();
  // setupProcessing and setActive(true), as hosts do before processing;
  // an offline render sets up vst3::kOffline.
  bool Start(double sampleRate, std::int32_t maxBlock, std::int32_t processMode = vst3::kRealtime);
  // setProcessing(false) and setActive(false); Start may follow.
  void Stop();
  // One block of replacing processing, with the buses given.
  vst3::tresult Process(vst3::ProcessData& data);
  // setActive(false), terminate, release; safe to repeat.
  void Destroy();
  // Destroy, the factory's release, ModuleExit and dlclose.
  void Close();

  const std::string& Error() const { return error_; }
  void* Library() const { return library_; }
  vst3::IPluginFactory* Factory() const { return factory_; }
  vst3::IComponent* Component() const { return component_; }
  vst3::IAudioProcessor* Processor() const { return processor_; }
  vst3::IEditController* Controller() const { return controller_; }
  Vst3ComponentHandler& Handler() { return handler_; }

  // Bus names and channel counts.
  std::vector<std::string> BusNames(vst3::MediaType type, vst3::BusDirection dir) const;
  std::vector<vst3::ParameterInfo> Parameters() const;

  std::vector<unsigned char> GetState() const;
  vst3::tresult SetState(const std::vector<unsigned char>& state, std::int32_t piece) const;

 private:
  void* library_ = nullptr;
  vst3::IPluginFactory* factory_ = nullptr;
  vst3::IComponent* component_ = nullptr;
  vst3::IAudioProcessor* processor_ = nullptr;
  vst3::IEditController* controller_ = nullptr;
  bool active_ = false;
  Vst3ComponentHandler handler_;
  Vst3HostApplication application_;
  std::string error_;
};

}  // namespace vellisant::tools
