#include "host/vst3/MVST3PluginFactory.h"

#include "foundation/MException.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace vst3 = vellisant::platform::vst3;

namespace {

constexpr const char* kVendor = "Quorvane";
constexpr const char* kURL = "https://www.quorvane.com";
constexpr const char* kEmail = "mailto:info@quorvane.com";
constexpr const char* kCategory = "Audio Module Class";
constexpr const char* kName = "Vellisant";
constexpr const char* kSubCategories = "Fx|Modulation";
constexpr const char* kVersion = "7.10";
constexpr const char* kSDKVersion = "VST 3.5.2";

std::mutex gFactoryLock;
MVST3PluginFactory* gFactory = nullptr;

// Cut to the field's width and zero-filled.
template <size_t N>
void Fill(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::strncpy(field, text, N - 1);
}

template <size_t N>
void Fill(char16_t (&field)[N], const char* text) {
  std::fill(field, field + N, u'\0');
  for (size_t i = 0; i + 1 < N && text[i] != '\0'; ++i) field[i] = char16_t(static_cast<unsigned char>(text[i]));
}

}  // namespace

vst3::IPluginFactory* MVST3PluginFactory::Get(CreateFunction create) {
  std::lock_guard<std::mutex> guard(gFactoryLock);
  if (gFactory != nullptr) {
    gFactory->addRef();
    return gFactory;
  }
  gFactory = new MVST3PluginFactory(create);
  return gFactory;
}

vst3::tresult MVST3PluginFactory::queryInterface(const vst3::TUID iid, void** obj) {
  if (obj == nullptr) return vst3::kInvalidArgument;
  if (vst3::SameID(iid, vst3::FUnknown::iid) || vst3::SameID(iid, vst3::IPluginFactory::iid) ||
      vst3::SameID(iid, vst3::IPluginFactory2::iid) || vst3::SameID(iid, vst3::IPluginFactory3::iid)) {
    addRef();
    *obj = this;
    return vst3::kResultOk;
  }
  *obj = nullptr;
  return vst3::kNoInterface;
}

vst3::uint32 MVST3PluginFactory::addRef() { return references_.fetch_add(1, std::memory_order_acq_rel) + 1; }

vst3::uint32 MVST3PluginFactory::release() {
  std::lock_guard<std::mutex> guard(gFactoryLock);
  const uint32 left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) {
    if (gFactory == this) gFactory = nullptr;
    delete this;
  }
  return left;
}

vst3::tresult MVST3PluginFactory::getFactoryInfo(vst3::PFactoryInfo* info) {
  if (info == nullptr) return vst3::kInvalidArgument;
  Fill(info->vendor, kVendor);
  Fill(info->url, kURL);
  Fill(info->email, kEmail);
  info->flags = vst3::PFactoryInfo::kUnicode;
  return vst3::kResultOk;
}

vst3::int32 MVST3PluginFactory::countClasses() { return 1; }

namespace {

// The one class's record, in each of the factory's three forms.
template <typename Info>
void FillClassInfo(Info& info) {
  std::memcpy(info.cid, MVST3PluginFactory::kClassID.bytes, 16);
  info.cardinality = vst3::kManyInstances;
  Fill(info.category, kCategory);
  Fill(info.name, kName);
}

template <typename Info>
void FillClassInfo2(Info& info) {
  FillClassInfo(info);
  info.classFlags = 0;
  Fill(info.subCategories, kSubCategories);
  Fill(info.vendor, "");
  Fill(info.version, kVersion);
  Fill(info.sdkVersion, kSDKVersion);
}

}  // namespace

vst3::tresult MVST3PluginFactory::getClassInfo(int32 index, vst3::PClassInfo* info) {
  if (info == nullptr || index != 0) return vst3::kInvalidArgument;
  FillClassInfo(*info);
  return vst3::kResultOk;
}

vst3::tresult MVST3PluginFactory::getClassInfo2(int32 index, vst3::PClassInfo2* info) {
  if (info == nullptr || index != 0) return vst3::kInvalidArgument;
  FillClassInfo2(*info);
  return vst3::kResultOk;
}

vst3::tresult MVST3PluginFactory::getClassInfoUnicode(int32 index, vst3::PClassInfoW* info) {
  if (info == nullptr || index != 0) return vst3::kInvalidArgument;
  FillClassInfo2(*info);
  return vst3::kResultOk;
}

vst3::tresult MVST3PluginFactory::createInstance(vst3::FIDString cid, vst3::FIDString iid, void** obj) {
  if (obj == nullptr) return vst3::kInvalidArgument;
  *obj = nullptr;
  if (!vst3::SameID(cid, kClassID) || iid == nullptr) return vst3::kNoInterface;
  vst3::FUnknown* instance = create_ != nullptr ? create_(nullptr) : nullptr;
  if (instance == nullptr) return vst3::kResultFalse;
  // The host's reference is the one queryInterface adds; creation's goes.
  const vst3::tresult result = instance->queryInterface(iid, obj);
  instance->release();
  return result == vst3::kResultOk ? vst3::kResultOk : vst3::kNoInterface;
}

vst3::tresult MVST3PluginFactory::setHostContext(vst3::FUnknown*) { return vst3::kResultOk; }
