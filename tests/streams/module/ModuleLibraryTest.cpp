// The module's start-up and shut-down inside a loaded library: the probe
// library (the real entry and module code with a module class that reports
// its steps) and the plug-in library itself, loaded and unloaded with dlopen
// and dlclose.

#include "foundation/MMemoryFunctions.h"
#include "foundation/MTaggedValue.h"
#include "streams/MEncoding.h"
#include "streams/module/MDynamicLibrary.h"
#include "streams/module/MModuleInstance.h"
#include "streams/module/libraries/ModuleProbe.h"
#include "support/TempHome.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using Steps = std::vector<std::string>;
Steps gSteps;
void Record(const char* step) { gSteps.push_back(step); }

std::string Text(const MString& text) { return ToUTF8String(text); }

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

bool IsMapped(const std::string& path) {
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) ::dlclose(handle);
  return handle != nullptr;
}

using CorlithEntry = MModule* (*)(MSharedServices*);

// One load of a library; unloaded by Close or at the end of the scope.
class Loaded {
 public:
  explicit Loaded(const std::string& path) : handle_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    EXPECT_NE(handle_, nullptr) << ::dlerror();
  }
  ~Loaded() { Close(); }
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;

  template <class Function>
  Function Get(const char* name) const {
    void* symbol = ::dlsym(handle_, name);
    EXPECT_NE(symbol, nullptr) << name;
    return reinterpret_cast<Function>(symbol);
  }
  // The load address, as dladdr gives it for one of the library's exports.
  const void* Base() const {
    Dl_info info{};
    EXPECT_NE(::dladdr(::dlsym(handle_, "CorlithDLLInitialize"), &info), 0);
    return info.dli_fbase;
  }
  void Close() {
    if (handle_ != nullptr) {
      EXPECT_EQ(::dlclose(handle_), 0);
    }
    handle_ = nullptr;
  }
  void* Release() { return std::exchange(handle_, nullptr); }

 private:
  void* handle_;
};

// The probe's exports.
struct Probe : Loaded {
  explicit Probe(const std::string& path) : Loaded(path) {}
  ProbeState State() const {
    ProbeState state{};
    Get<ProbeGetStateFunction>("ProbeGetState")(&state);
    return state;
  }
  void Record() const { Get<ProbeSetRecorderFunction>("ProbeSetRecorder")(&::Record); }
  void InitializeLibraryOnce() const { Get<ProbeInitializeLibraryOnceFunction>("ProbeInitializeLibraryOnce")(); }
  void DeleteModuleInstance() const { Get<ProbeDeleteModuleInstanceFunction>("ProbeDeleteModuleInstance")(); }
  void LoadGlobalResources(const std::vector<uint8_t>& pack) const {
    Get<ProbeLoadGlobalResourcesFunction>("ProbeLoadGlobalResources")(pack.data(), static_cast<uint32_t>(pack.size()));
  }
  MModule* Corlith(MSharedServices* services) const { return Get<CorlithEntry>("CorlithDLLInitialize")(services); }
};

const std::string kProbeFile = VELLISANT_MODULE_PROBE_FILE;
const std::string kPluginFile = VELLISANT_PLUGIN_FILE;

void* HostAllocate(size_t size) { return std::malloc(size); }
void HostRelease(void* block) { std::free(block); }
void* HostReallocate(void* block, size_t size) { return std::realloc(block, size); }
void HostHook() {}

class HostLock final : public MSynchronizer {
 public:
  int32_t Lock(int32_t) override { return 0; }
  void Unlock() override {}
};

TEST(ModuleLibraryTest, LoadsTwiceInTheOrderOfStartUpAndShutDown) {
  ASSERT_FALSE(IsMapped(kProbeFile));
  MMemoryFunctions table{&HostAllocate, &HostRelease, &HostReallocate, &HostHook, &HostHook};
  HostLock lock;  // outlives the library, which may take it until it is gone

  // First load: a plug-in entry starts the library.
  {
    gSteps.clear();
    Probe probe(kProbeFile);
    // Static objects and the attach hook have run; no module yet.
    ProbeState state = probe.State();
    EXPECT_EQ(state.instanceHandle, probe.Base());
    EXPECT_EQ(state.sse, __builtin_cpu_supports("sse") != 0);
    EXPECT_EQ(state.sse2, __builtin_cpu_supports("sse2") != 0);
    EXPECT_EQ(state.module, nullptr);
    EXPECT_FALSE(state.freeTypeOpen);
    EXPECT_FALSE(state.detaching);

    probe.Record();
    probe.InitializeLibraryOnce();
    probe.InitializeLibraryOnce();
    state = probe.State();
    ASSERT_NE(state.module, nullptr);
    EXPECT_TRUE(state.freeTypeOpen);
    EXPECT_EQ(state.module->GetInstanceHandle(), probe.Base());
    EXPECT_EQ(Text(state.module->GetPath()), RealPath(kProbeFile));
    EXPECT_EQ(Text(state.module->GetName()), "ModuleProbe");
    EXPECT_EQ(Text(state.module->GetResources().FindResource(MString("eqeqpoint"))->id), "Eqeqpoint");

    // The host integration deletes the module; a later entry makes another,
    // which the detach hook deletes at unload.
    probe.DeleteModuleInstance();
    EXPECT_EQ(probe.State().module, nullptr);
    EXPECT_FALSE(probe.State().freeTypeOpen);
    probe.InitializeLibraryOnce();
    probe.Close();
    EXPECT_EQ(gSteps, (Steps{"construct", "initialize ", "initialized", "destroy", "construct", "initialize ",
                             "initialized", "destroy while detaching"}));
    EXPECT_FALSE(IsMapped(kProbeFile));
  }

  // Second load: fresh state, and a host of the family starts the library.
  {
    gSteps.clear();
    Probe probe(kProbeFile);
    ProbeState state = probe.State();
    EXPECT_FALSE(state.detaching);
    EXPECT_EQ(state.module, nullptr);
    EXPECT_NE(state.allocate, &HostAllocate);

    probe.Record();
    MSharedServices services{&table, &lock, MString("as the host knows it")};
    MModule* module = probe.Corlith(&services);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(probe.Corlith(&services), module);
    state = probe.State();
    EXPECT_EQ(state.module, module);
    EXPECT_EQ(state.allocate, &HostAllocate);
    EXPECT_EQ(state.globalLock, &lock);
    EXPECT_EQ(Text(module->GetPath()), RealPath(kProbeFile));
    EXPECT_EQ(Text(module->GetName()), "ModuleProbe");
    EXPECT_GT(module->GetResources().GetEntryCount(), 0);
    probe.Close();
    EXPECT_EQ(gSteps,
              (Steps{"construct", "initialize as the host knows it", "initialized", "destroy while detaching"}));
    EXPECT_FALSE(IsMapped(kProbeFile));
  }
}

TEST(ModuleLibraryTest, DLLLoadedHandsOverTheServicesAndReachesTheLibrarysModule) {
  gSteps.clear();
  {
    MModule host;
    MDynamicLibrary library;
    library.path = FromUTF8String(kProbeFile);
    Probe probe(kProbeFile);
    probe.Record();
    library.handle = probe.Release();  // the record owns the handle now

    host.DLLLoaded(library);
    ASSERT_NE(library.module, nullptr);
    ProbeState state;
    reinterpret_cast<ProbeGetStateFunction>(::dlsym(library.handle, "ProbeGetState"))(&state);
    EXPECT_EQ(state.module, library.module);
    EXPECT_EQ(state.allocate, gMemoryFunctions.allocate);
    EXPECT_EQ(state.globalLock, &GetGlobalLock());
    EXPECT_NE(state.memoryFunctions, &gMemoryFunctions);  // copied, not shared

    MTaggedValue arguments[4];
    char path[] = "/usr/lib/vst3";
    arguments[0].SetBorrowed(path);
    EXPECT_EQ(library.CallService("MRegisterAllPlugins", arguments), 0);
    EXPECT_EQ(library.CallService("NoSuchService", arguments), -1);
  }
  EXPECT_EQ(gSteps, (Steps{"construct", "initialize " + kProbeFile, "initialized", "register /usr/lib/vst3",
                           "destroy while detaching"}));
  EXPECT_FALSE(IsMapped(kProbeFile));
}

void PutWord(std::vector<uint8_t>& out, uint32_t word) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

class ModuleSiblingPackTest : public vellisant::test::TempHome {};

TEST_F(ModuleSiblingPackTest, TheFileBesideTheLibraryServesWhenTheBuiltInPackCannot) {
  const std::string folder = Home() + "/plug-ins";
  std::filesystem::create_directories(folder);
  const std::string library = folder + "/Copy.so";
  std::filesystem::copy_file(kProbeFile, library);
  const std::string index =
      "<solution><resources><resource id=\"fromfile\" offset=\"1\" size=\"2\"/>"
      "</resources></solution>";
  std::vector<uint8_t> sibling;
  PutWord(sibling, 0);
  PutWord(sibling, static_cast<uint32_t>(index.size()));
  PutWord(sibling, 3);
  sibling.insert(sibling.end(), index.begin(), index.end());
  sibling.insert(sibling.end(), {'a', 'b', 'c'});
  const std::vector<uint8_t> unreadable = {1, 2, 3};

  struct Case {
    const char* what;
    bool builtInReadable;
    bool siblingPresent;
    const char* found;    // an id the resources hold, or null for none
    const char* missing;  // an id they do not hold
  };
  const Case cases[] = {
      {"unreadable built-in pack, file beside", false, true, "fromfile", "logo"},
      {"unreadable built-in pack, no file", false, false, nullptr, "fromfile"},
      {"readable built-in pack, file beside", true, true, "logo", "fromfile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.siblingPresent) {
      WriteFile("plug-ins/Copy.qrf", std::string(sibling.begin(), sibling.end()));
    } else {
      std::filesystem::remove(folder + "/Copy.qrf");
    }
    Probe probe(library);
    if (!c.builtInReadable) probe.LoadGlobalResources(unreadable);
    probe.InitializeLibraryOnce();
    MModule* module = probe.State().module;
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(Text(module->GetPath()), library);
    EXPECT_EQ(Text(module->GetName()), "Copy");
    MResourcePack& resources = module->GetResources();
    if (c.found != nullptr) {
      EXPECT_NO_THROW(resources.FindResource(MString(c.found)));
    } else {
      EXPECT_EQ(resources.GetEntryCount(), 0);
    }
    EXPECT_THROW(resources.FindResource(MString(c.missing)), MException);
    if (c.found != nullptr && std::string(c.found) == "fromfile") {
      EXPECT_EQ(resources.FindResource(MString("FROMFILE"))->data.GetSize(), 2);
    }
  }
}

TEST(ModuleLibraryTest, ThePlugInExportsCorlithDLLInitialize) {
  MMemoryFunctions table{&HostAllocate, &HostRelease, &HostReallocate, &HostHook, &HostHook};
  HostLock lock;
  {
    Loaded plugin(kPluginFile);
    const auto entry = plugin.Get<CorlithEntry>("CorlithDLLInitialize");
    ASSERT_NE(entry, nullptr);
    MSharedServices services{&table, &lock, MString("Vellisant")};
    MModule* module = entry(&services);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(entry(&services), module);
    EXPECT_EQ(entry(nullptr), nullptr);
    EXPECT_EQ(module->GetInstanceHandle(), plugin.Base());
    EXPECT_EQ(Text(module->GetPath()), RealPath(kPluginFile));
    EXPECT_EQ(Text(module->GetName()), "Vellisant");
    EXPECT_EQ(Text(module->GetResources().FindResource(MString("multibandsolo1"))->id), "MultiBandSolo1");
  }
  EXPECT_FALSE(IsMapped(kPluginFile));
}

}  // namespace
