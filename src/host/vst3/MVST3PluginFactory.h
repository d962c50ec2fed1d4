#pragma once
// The library's VST 3 factory: one class, the plug-in, announced with
// Unicode class information. One factory object lives while hosts hold
// references to it; GetPluginFactory answers it (a new reference) and the
// last release deletes it, after which the next call makes a new one.
//
// Threads: hosts call it from their main thread; the factory's pointer and
// count are guarded all the same, as two hosts may share a process.

#include "platform/vst3/vst3_abi.h"

#include <atomic>

class MVST3PluginFactory final : public vellisant::platform::vst3::IPluginFactory3 {
 public:
  using tresult = vellisant::platform::vst3::tresult;
  using int32 = vellisant::platform::vst3::int32;
  using uint32 = vellisant::platform::vst3::uint32;
  // Makes one instance with one reference, or null.
  using CreateFunction = vellisant::platform::vst3::FUnknown* (*)(void* context);

  // The plug-in's class: one fixed value for every build and version, as
  // hosts keep it with their projects.
  static constexpr vellisant::platform::vst3::InterfaceID kClassID =
      vellisant::platform::vst3::MakeID(0x5A1C3E27, 0x8B4D4F61, 0x9E03C2A7, 0x4D51B9E8);

  // The factory with a new reference for the caller.
  static vellisant::platform::vst3::IPluginFactory* Get(CreateFunction create);

  tresult queryInterface(const vellisant::platform::vst3::TUID iid, void** obj) override;
  uint32 addRef() override;
  uint32 release() override;
  tresult getFactoryInfo(vellisant::platform::vst3::PFactoryInfo* info) override;
  int32 countClasses() override;
  tresult getClassInfo(int32 index, vellisant::platform::vst3::PClassInfo* info) override;
  // kResultFalse when the class is ours but no instance can be made,
  // kNoInterface when the class or the interface is unknown.
  tresult createInstance(vellisant::platform::vst3::FIDString cid, vellisant::platform::vst3::FIDString iid,
                         void** obj) override;
  tresult getClassInfo2(int32 index, vellisant::platform::vst3::PClassInfo2* info) override;
  tresult getClassInfoUnicode(int32 index, vellisant::platform::vst3::PClassInfoW* info) override;
  tresult setHostContext(vellisant::platform::vst3::FUnknown* context) override;

 private:
  explicit MVST3PluginFactory(CreateFunction create) : create_(create) {}
  ~MVST3PluginFactory() = default;

  CreateFunction create_;
  std::atomic<uint32> references_{1};
};
