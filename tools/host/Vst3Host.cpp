/*
 * Loads a VST 3 module, creates its first class and drives it, with small host-side objects for
 * the plug-in to call back into. Vst3Host goes through Open, Create and Start, then Process, and
 * comes back through Stop, Destroy and Close; Open and Create first undo whatever an earlier call
 * left. The streams, parameter queues and event lists carry data across the interface in plain
 * vectors, and the component handler records what the plug-in reports. Each interface pointer the
 * host keeps is a counted reference that Destroy or Close gives back.
 */
#include "host/Vst3Host.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>

namespace vellisant::tools {

// Stops at a zero or after room units, so a full field needs no terminator. A unit takes one to
// three bytes: 0xE9 gives 0xC3 0xA9, and 0x20AC gives 0xE2 0x82 0xAC.
std::string ToUTF8(const char16_t* text, std::size_t room) {
  std::string out;
  for (std::size_t i = 0; i < room && text[i] != 0; ++i) {
    const char32_t c = text[i];
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

namespace {

// strnlen keeps the read inside a field that is filled to its last character.
std::string Text(const char* field, std::size_t room) { return std::string(field, strnlen(field, room)); }

}  // namespace

// --- host-side objects --------------------------------------------------------------

vst3::tresult Vst3MemoryStream::read(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesRead) {
  if (buffer == nullptr || numBytes < 0) return vst3::kInvalidArgument;
  // The smallest of what is asked, readPiece and what is left: with 10 bytes left, readPiece 4 and
  // 8 asked, 4 are given, so a reader has to go on until it has enough. At the end it gets 0 bytes
  // and still kResultOk. The subtraction relies on position never passing the size, which write
  // and seek keep true.
  const std::size_t n = std::min({std::size_t(numBytes), std::size_t(readPiece), bytes.size() - position});
  if (n > 0) std::memcpy(buffer, bytes.data() + position, n);  // an empty stream has no data to point at
  position += n;
  if (numBytesRead != nullptr) *numBytesRead = vst3::int32(n);
  return vst3::kResultOk;
}

vst3::tresult Vst3MemoryStream::write(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesWritten) {
  if (buffer == nullptr || numBytes < 0) return vst3::kInvalidArgument;
  ++writeCalls;
  // Writing inside the stream overwrites and grows it only past the end: 4 bytes at position 8 of
  // 10 make it 12 long.
  if (bytes.size() < position + std::size_t(numBytes)) bytes.resize(position + std::size_t(numBytes));
  std::memcpy(bytes.data() + position, buffer, std::size_t(numBytes));
  position += std::size_t(numBytes);
  if (numBytesWritten != nullptr) *numBytesWritten = numBytes;
  return vst3::kResultOk;
}

// The target is held within the stream, so no gap can arise: in 10 bytes, -4 from the end gives 6
// and +5 from the end gives 10. The result tells where the position really landed. A mode other
// than set or current counts from the end.
vst3::tresult Vst3MemoryStream::seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result) {
  vst3::int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? vst3::int64(position) : vst3::int64(bytes.size());
  const vst3::int64 target = std::clamp<vst3::int64>(base + pos, 0, vst3::int64(bytes.size()));
  position = std::size_t(target);
  if (result != nullptr) *result = target;
  return vst3::kResultOk;
}

vst3::tresult Vst3MemoryStream::tell(vst3::int64* pos) {
  if (pos == nullptr) return vst3::kInvalidArgument;
  *pos = vst3::int64(position);
  return vst3::kResultOk;
}

vst3::tresult Vst3ParamValueQueue::getPoint(vst3::int32 index, vst3::int32& sampleOffset, vst3::ParamValue& value) {
  if (index < 0 || index >= getPointCount()) return vst3::kResultFalse;
  sampleOffset = points[std::size_t(index)].first;
  value = points[std::size_t(index)].second;
  return vst3::kResultOk;
}

// Points are kept in the order they arrive, not sorted by offset, so the index is that of the last
// place.
vst3::tresult Vst3ParamValueQueue::addPoint(vst3::int32 sampleOffset, vst3::ParamValue value, vst3::int32& index) {
  index = getPointCount();
  points.emplace_back(sampleOffset, value);
  return vst3::kResultOk;
}

vst3::IParamValueQueue* Vst3ParameterChanges::getParameterData(vst3::int32 index) {
  if (index < 0 || index >= getParameterCount()) return nullptr;
  return &queues[std::size_t(index)];
}

// An id that already has a queue gets the same one back, so there is one queue for each parameter
// added here.
vst3::IParamValueQueue* Vst3ParameterChanges::addParameterData(const vst3::ParamID& id, vst3::int32& index) {
  for (std::size_t i = 0; i < queues.size(); ++i) {
    if (queues[i].id == id) {
      index = vst3::int32(i);
      return &queues[i];
    }
  }
  // Growing the vector would move the queues and leave pointers handed out earlier dangling. Room
  // must therefore be reserved beforehand, and a full list answers null.
  if (queues.size() == queues.capacity()) return nullptr;
  index = vst3::int32(queues.size());
  queues.emplace_back();
  queues.back().id = id;
  return &queues.back();
}

// Replaces the points an existing queue had. When there is no room for a new queue, the points are
// dropped without notice.
void Vst3ParameterChanges::Add(vst3::ParamID id, std::vector<std::pair<vst3::int32, vst3::ParamValue>> points) {
  vst3::int32 index = 0;
  if (auto* queue = static_cast<Vst3ParamValueQueue*>(addParameterData(id, index))) queue->points = std::move(points);
}

// Takes the point added last, whatever its offset; a queue without points counts as no change.
bool Vst3ParameterChanges::Last(vst3::ParamID id, vst3::ParamValue& value) const {
  for (const auto& queue : queues) {
    if (queue.id == id && !queue.points.empty()) {
      value = queue.points.back().second;
      return true;
    }
  }
  return false;
}

vst3::tresult Vst3EventList::getEvent(vst3::int32 index, vst3::Event& e) {
  if (index < 0 || index >= getEventCount()) return vst3::kInvalidArgument;
  e = events[std::size_t(index)];
  return vst3::kResultOk;
}

vst3::tresult Vst3EventList::addEvent(vst3::Event& e) {
  events.push_back(e);
  return vst3::kResultOk;
}

// The edit calls go into one list in the order they come, marked 'b', 'p' and 'e', so the nesting
// of begin, perform and end can be checked afterwards.
vst3::tresult Vst3ComponentHandler::beginEdit(vst3::ParamID id) {
  calls.push_back({'b', id, 0.0});
  return vst3::kResultOk;
}
vst3::tresult Vst3ComponentHandler::performEdit(vst3::ParamID id, vst3::ParamValue valueNormalized) {
  calls.push_back({'p', id, valueNormalized});
  return vst3::kResultOk;
}
vst3::tresult Vst3ComponentHandler::endEdit(vst3::ParamID id) {
  calls.push_back({'e', id, 0.0});
  return vst3::kResultOk;
}
// Shares the list with the edits: the id is 0 and the flags go into the value, where a double
// holds any 32-bit integer exactly.
vst3::tresult Vst3ComponentHandler::restartComponent(vst3::int32 flags) {
  calls.push_back({'r', 0, double(flags)});
  return vst3::kResultOk;
}

vst3::tresult Vst3HostApplication::getName(vst3::String128 name) {
  const char16_t text[] = u"vellisant-host";
  // std::end lies past the terminator, so the zero is copied too: 15 units, well within the 128 of
  // the target.
  std::copy(std::begin(text), std::end(text), name);
  return vst3::kResultOk;
}

// Offers no host objects; the pointer is cleared so that a plug-in that ignores the answer finds
// null.
vst3::tresult Vst3HostApplication::createInstance(vst3::TUID, vst3::TUID, void** obj) {
  if (obj != nullptr) *obj = nullptr;
  return vst3::kResultFalse;
}

// --- the host -------------------------------------------------------------------------

Vst3Host::~Vst3Host() { Close(); }

bool Vst3Host::Open(const std::string& path) {
  Close();
  std::string file = path;
  namespace fs = std::filesystem;
  if (fs::is_directory(path)) {
    const fs::path bundle(path);
    // For a bundle directory Foo.vst3 this gives Foo.vst3/Contents/x86_64-linux/Foo.so; a path
    // that is no directory is loaded as it stands.
    file = (bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so")).string();
  }
  // RTLD_NOW makes unresolved functions fail here and not in the middle of a run; RTLD_LOCAL keeps
  // the plug-in's symbols from serving libraries loaded later.
  library_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library_ == nullptr) {
    const char* text = ::dlerror();
    error_ = text != nullptr ? text : "dlopen failed";
    return false;
  }
  auto entry = reinterpret_cast<vst3::ModuleEntryProc>(::dlsym(library_, "ModuleEntry"));
  auto getFactory = reinterpret_cast<vst3::GetFactoryProc>(::dlsym(library_, "GetPluginFactory"));
  if (entry == nullptr || getFactory == nullptr) {
    // The text can be set ahead of Close, as neither Close nor Destroy touches error_.
    error_ = "ModuleEntry or GetPluginFactory missing";
    Close();
    return false;
  }
  if (!entry(library_)) {
    error_ = "ModuleEntry failed";
    Close();
    return false;
  }
  factory_ = getFactory();
  if (factory_ == nullptr) {
    error_ = "no factory";
    Close();
    return false;
  }
  return true;
}

// Prefers the Unicode class records of the third factory interface and falls back to the second. A
// class whose record can't be read is skipped, so classInfo may be shorter than classes.
Vst3FactoryInfo Vst3Host::FactoryInfo() const {
  Vst3FactoryInfo info;
  if (factory_ == nullptr) return info;
  vst3::PFactoryInfo record{};
  factory_->getFactoryInfo(&record);
  info.vendor = Text(record.vendor, 64);
  info.url = Text(record.url, 256);
  info.email = Text(record.email, 128);
  info.flags = record.flags;
  info.classes = factory_->countClasses();
  vst3::IPluginFactory3* factory3 = nullptr;
  info.unicode = factory_->queryInterface(vst3::IPluginFactory3::iid.bytes, reinterpret_cast<void**>(&factory3)) ==
                     vst3::kResultOk &&
                 factory3 != nullptr;
  // Asked for even when the third interface is there, so both references may need the release at
  // the end.
  vst3::IPluginFactory2* factory2 = nullptr;
  factory_->queryInterface(vst3::IPluginFactory2::iid.bytes, reinterpret_cast<void**>(&factory2));
  for (vst3::int32 i = 0; i < info.classes; ++i) {
    Vst3ClassInfo c;
    if (factory3 != nullptr) {
      vst3::PClassInfoW w{};
      if (factory3->getClassInfoUnicode(i, &w) != vst3::kResultOk) continue;
      std::memcpy(c.cid, w.cid, 16);
      c.cardinality = w.cardinality;
      c.category = Text(w.category, 32);
      c.name = ToUTF8(w.name, 64);
      c.classFlags = w.classFlags;
      c.subCategories = Text(w.subCategories, 128);
      c.vendor = ToUTF8(w.vendor, 64);
      c.version = ToUTF8(w.version, 64);
      c.sdkVersion = ToUTF8(w.sdkVersion, 64);
    } else if (factory2 != nullptr) {
      vst3::PClassInfo2 a{};
      if (factory2->getClassInfo2(i, &a) != vst3::kResultOk) continue;
      std::memcpy(c.cid, a.cid, 16);
      c.cardinality = a.cardinality;
      c.category = Text(a.category, 32);
      c.name = Text(a.name, 64);
      c.classFlags = a.classFlags;
      c.subCategories = Text(a.subCategories, 128);
      c.vendor = Text(a.vendor, 64);
      c.version = Text(a.version, 64);
      c.sdkVersion = Text(a.sdkVersion, 64);
    }
    info.classInfo.push_back(c);
  }
  if (factory3 != nullptr) factory3->release();
  if (factory2 != nullptr) factory2->release();
  return info;
}

// Takes class 0 and expects the component to answer for the controller and the processor as well;
// a plug-in with a separate controller class fails here. Needs a successful Open first.
bool Vst3Host::Create() {
  Destroy();
  if (factory_ == nullptr) return false;
  vst3::PClassInfo info{};
  if (factory_->getClassInfo(0, &info) != vst3::kResultOk) {
    error_ = "no class";
    return false;
  }
  if (factory_->createInstance(info.cid, vst3::IComponent::iid.bytes, reinterpret_cast<void**>(&component_)) !=
          vst3::kResultOk ||
      component_ == nullptr) {
    error_ = "no component";
    // A failed call may have left something in the pointer; cleared, it can't be released by a
    // later Destroy.
    component_ = nullptr;
    return false;
  }
  if (component_->initialize(&application_) != vst3::kResultOk) {
    error_ = "initialize failed";
    Destroy();
    return false;
  }
  component_->queryInterface(vst3::IEditController::iid.bytes, reinterpret_cast<void**>(&controller_));
  component_->queryInterface(vst3::IAudioProcessor::iid.bytes, reinterpret_cast<void**>(&processor_));
  if (controller_ == nullptr || processor_ == nullptr) {
    error_ = "no controller or processor on the component";
    Destroy();
    return false;
  }
  // Component and controller are interfaces of one object, which has had its initialize already.
  // The answer is not looked at, so refusing a second call does not make Create fail.
  controller_->initialize(&application_);
  controller_->setComponentHandler(&handler_);
  return true;
}

// The set-up has to reach the processor while the component is inactive, so call Stop before
// starting again with other values. Blocks are then 32-bit floats of at most maxBlock frames.
bool Vst3Host::Start(double sampleRate, std::int32_t maxBlock, std::int32_t processMode) {
  if (processor_ == nullptr) return false;
  vst3::ProcessSetup setup{processMode, vst3::kSample32, maxBlock, sampleRate};
  if (processor_->setupProcessing(setup) != vst3::kResultOk) return false;
  // Stop and Destroy go by this flag, so a component that refused to become active is not
  // deactivated either.
  active_ = component_->setActive(1) == vst3::kResultOk;
  processor_->setProcessing(1);
  return active_;
}

// Reverses the order of Start and keeps the component, so Start may follow. An active component
// implies a processor, since Start demands one.
void Vst3Host::Stop() {
  if (component_ == nullptr || !active_) return;
  processor_->setProcessing(0);
  component_->setActive(0);
  active_ = false;
}

vst3::tresult Vst3Host::Process(vst3::ProcessData& data) {
  return processor_ != nullptr ? processor_->process(data) : vst3::kNotInitialized;
}

// Works on whatever part of Create was reached, as each pointer is tested on its own. Processing
// ends first, then the controller loses the handler before terminate, so it can't report to this
// host any more, and the component goes last.
void Vst3Host::Destroy() {
  if (component_ != nullptr && active_) {
    processor_->setProcessing(0);
    component_->setActive(0);
  }
  active_ = false;
  if (controller_ != nullptr) {
    controller_->setComponentHandler(nullptr);
    controller_->terminate();
    controller_->release();
  }
  if (processor_ != nullptr) processor_->release();
  if (component_ != nullptr) {
    component_->terminate();
    component_->release();
  }
  controller_ = nullptr;
  processor_ = nullptr;
  component_ = nullptr;
}

// The objects' code lives in the library, so they and the factory are released before ModuleExit
// and dlclose. Cleared pointers make a repeated call do nothing.
void Vst3Host::Close() {
  Destroy();
  if (factory_ != nullptr) factory_->release();
  factory_ = nullptr;
  if (library_ != nullptr) {
    if (auto exit = reinterpret_cast<vst3::ModuleExitProc>(::dlsym(library_, "ModuleExit"))) exit();
    ::dlclose(library_);
  }
  library_ = nullptr;
}

// Buses that give no info are left out, so a place in the list need not be the bus index.
std::vector<std::string> Vst3Host::BusNames(vst3::MediaType type, vst3::BusDirection dir) const {
  std::vector<std::string> names;
  if (component_ == nullptr) return names;
  const vst3::int32 count = component_->getBusCount(type, dir);
  for (vst3::int32 i = 0; i < count; ++i) {
    vst3::BusInfo info{};
    if (component_->getBusInfo(type, dir, i, info) == vst3::kResultOk) names.push_back(ToUTF8(info.name, 128));
  }
  return names;
}

// As with the buses, a parameter that can't be read is skipped and later ones move up.
std::vector<vst3::ParameterInfo> Vst3Host::Parameters() const {
  std::vector<vst3::ParameterInfo> list;
  if (controller_ == nullptr) return list;
  const vst3::int32 count = controller_->getParameterCount();
  for (vst3::int32 i = 0; i < count; ++i) {
    vst3::ParameterInfo info{};
    if (controller_->getParameterInfo(i, info) == vst3::kResultOk) list.push_back(info);
  }
  return list;
}

// Empty both on failure and when the plug-in wrote nothing; the caller can't tell these apart.
std::vector<unsigned char> Vst3Host::GetState() const {
  Vst3MemoryStream stream;
  if (component_ == nullptr || component_->getState(&stream) != vst3::kResultOk) return {};
  return stream.bytes;
}

// piece limits what one read hands over, to exercise a plug-in's handling of short reads: 10 bytes
// with piece 4 arrive as 4, 4 and 2. The stream works on a copy of state.
vst3::tresult Vst3Host::SetState(const std::vector<unsigned char>& state, std::int32_t piece) const {
  Vst3MemoryStream stream;
  stream.bytes = state;
  stream.readPiece = piece;
  return component_ != nullptr ? component_->setState(&stream) : vst3::kNotInitialized;
}

}  // namespace vellisant::tools
