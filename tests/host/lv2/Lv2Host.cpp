/*
 * Drives one plug-in instance through the LV2 C interface, with the object's own members as the
 * memory behind its ports. The constructor finds the descriptor, Instantiate makes and activates
 * the instance, and Run hands it one block at a time. Instantiate must have succeeded before Run,
 * Save or Restore, which use the descriptor and handle unchecked. Control and event ports are
 * connected once, the main audio ports anew for each block. Save and Restore pass the caller's map
 * through the plug-in as an opaque handle to the callbacks here.
 */
#include "host/lv2/Lv2Host.h"

#include "host/lv2/MLV2PortTable.h"

#include <cstring>
#include <dlfcn.h>
#include <lv2/atom/atom.h>

namespace vellisant::test {

namespace {

LV2_URID MapURI(LV2_URID_Map_Handle handle, const char* uri) {
  auto& uris = *static_cast<std::map<std::string, uint32_t>*>(handle);
  // The first URI gets 1, the second 2; one seen before keeps its number, as emplace leaves an
  // existing entry alone. 0 is not given out, since LV2 reserves it for no URID.
  auto [at, added] = uris.emplace(uri, uint32_t(uris.size() + 1));
  return at->second;
}

LV2_State_Status Store(LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                       uint32_t flags) {
  auto& properties = *static_cast<std::map<uint32_t, Lv2Host::Property>*>(handle);
  Lv2Host::Property& p = properties[key];
  p.type = type;
  p.flags = flags;
  // Copied, so the property outlives the plug-in's buffer; a key stored twice keeps the last
  // value.
  p.bytes.assign(static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + size);
  return LV2_STATE_SUCCESS;
}

const void* Retrieve(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) {
  const auto& properties = *static_cast<const std::map<uint32_t, Lv2Host::Property>*>(handle);
  auto at = properties.find(key);
  if (at == properties.end()) return nullptr;
  *size = at->second.bytes.size();
  *type = at->second.type;
  *flags = at->second.flags;
  // Points into the map's own bytes, so the map must stay unchanged while the plug-in reads them.
  return at->second.bytes.data();
}

}  // namespace

Lv2Host::Lv2Host(const std::string& binary) {
  library_ = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library_ == nullptr) return;
  using Entry = const LV2_Descriptor* (*)(uint32_t);
  auto entry = reinterpret_cast<Entry>(dlsym(library_, "lv2_descriptor"));
  if (entry != nullptr) descriptor_ = entry(0);
  // Both structs point at members of this object, which therefore must stay where it is.
  map_ = LV2_URID_Map{&uris_, &MapURI};
  mapFeature_ = LV2_Feature{LV2_URID__map, &map_};
}

Lv2Host::~Lv2Host() {
  // The plug-in's code lives in the library, so the instance ends before dlclose.
  if (handle_ != nullptr) {
    descriptor_->deactivate(handle_);
    descriptor_->cleanup(handle_);
  }
  if (library_ != nullptr) dlclose(library_);
}

uint32_t Lv2Host::Map(const char* uri) { return MapURI(&uris_, uri); }

bool Lv2Host::Instantiate(double rate, uint32_t ports, const std::map<uint32_t, float>& controls, int32_t maxBlock) {
  if (descriptor_ == nullptr) return false;
  const LV2_Feature* features[] = {&mapFeature_, nullptr};
  // Mapped once, as hosts do: the blocks run without a lookup of their own.
  sequence_ = Map(LV2_ATOM__Sequence);
  handle_ = descriptor_->instantiate(descriptor_, rate, "", features);
  if (handle_ == nullptr) return false;
  // Sized before the ports are connected: they keep pointers into this vector, and resizing it
  // later would leave them dangling. Keys of controls must be below ports.
  controls_.assign(ports, 0.0f);
  for (const auto& [port, value] : controls) controls_[port] = value;
  // Stands in for both side-chain inputs, so no block may be longer than maxBlock.
  silence_.assign(size_t(maxBlock), 0.0f);
  eventsIn_.assign(4096, 0);
  eventsOut_.assign(65536, 0);
  for (uint32_t p = MLV2PortTable::kFirstParameter; p < ports; ++p)
    descriptor_->connect_port(handle_, p, &controls_[p]);
  // The loop above also connected this last port to controls_; connecting again moves it to
  // latency_.
  descriptor_->connect_port(handle_, ports - 1, &latency_);
  descriptor_->connect_port(handle_, MLV2PortTable::kEventsIn, eventsIn_.data());
  descriptor_->connect_port(handle_, MLV2PortTable::kEventsOut, eventsOut_.data());
  descriptor_->activate(handle_);
  return true;
}

void Lv2Host::Run(const float* left, const float* right, float* outLeft, float* outRight, uint32_t frames) {
  auto* in = reinterpret_cast<LV2_Atom_Sequence*>(eventsIn_.data());
  in->atom.type = sequence_;
  // A size of the body alone, with no events after it, is an empty sequence.
  in->atom.size = sizeof(LV2_Atom_Sequence_Body);
  in->body.unit = 0;
  auto* out = reinterpret_cast<LV2_Atom_Sequence*>(eventsOut_.data());
  out->atom.type = 0;
  // On entry the size tells the plug-in its room, 65536 - 8 = 65528 bytes; it is set for each
  // block because the plug-in writes its own size there.
  out->atom.size = uint32_t(eventsOut_.size() - sizeof(LV2_Atom));
  descriptor_->connect_port(handle_, MLV2PortTable::kInputLeft, const_cast<float*>(left));
  descriptor_->connect_port(handle_, MLV2PortTable::kInputRight, const_cast<float*>(right));
  descriptor_->connect_port(handle_, MLV2PortTable::kSideChainLeft, silence_.data());
  descriptor_->connect_port(handle_, MLV2PortTable::kSideChainRight, silence_.data());
  descriptor_->connect_port(handle_, MLV2PortTable::kOutputLeft, outLeft);
  descriptor_->connect_port(handle_, MLV2PortTable::kOutputRight, outRight);
  descriptor_->run(handle_, frames);
}

LV2_State_Status Lv2Host::Save(std::map<uint32_t, Property>& properties) {
  auto* state = static_cast<const LV2_State_Interface*>(descriptor_->extension_data(LV2_STATE__interface));
  if (state == nullptr) return LV2_STATE_ERR_UNKNOWN;
  return state->save(handle_, &Store, &properties, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
}

LV2_State_Status Lv2Host::Restore(const std::map<uint32_t, Property>& properties) {
  auto* state = static_cast<const LV2_State_Interface*>(descriptor_->extension_data(LV2_STATE__interface));
  if (state == nullptr) return LV2_STATE_ERR_UNKNOWN;
  // The const_cast only fits the handle's type; Retrieve reads the map as const.
  return state->restore(handle_, &Retrieve, const_cast<std::map<uint32_t, Property>*>(&properties), 0, nullptr);
}

}  // namespace vellisant::test
