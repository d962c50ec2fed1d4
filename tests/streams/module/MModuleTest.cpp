/*
 * Tests the process-wide module from its factory to its deletion, the resource pack it loads, its
 * named functions, its link to dynamic libraries and its data folders. A tracing subclass, built
 * by a counting factory, writes every construction, initialization, registration and destruction
 * into a global list, and the tests compare that list with the exact order they expect. The
 * singleton, memory functions, lock, factory and pack are process globals, so the life tests share
 * a fixture that puts them back after each test. The named-function, library and folder tests
 * build modules on the stack instead and leave the singleton alone.
 */
#include "foundation/MMemoryFunctions.h"
#include "foundation/MTaggedValue.h"
#include "foundation/MTranslationTable.h"
#include "platform/system/library_hooks.h"
#include "streams/MEncoding.h"
#include "streams/StreamTestSupport.h"
#include "streams/module/MDynamicLibrary.h"
#include "streams/module/MModule.h"
#include "streams/module/MModuleInstance.h"
#include "support/TempHome.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <latch>
#include <limits.h>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <thread>
#include <vector>

// The pack the fixture reloads after each test, because one test replaces the global pack with
// unreadable bytes.
extern const uint8_t gBuiltInResourcePack[];
extern const uint32_t gBuiltInResourcePackSize;

namespace {

using streams_test::ExpectFailure;

std::string Text(const MString& text) { return ToUTF8String(text); }

// Uses EXPECT rather than ASSERT because a fatal assertion returns void and cannot stand in a
// function that returns a string.
std::string ProgramPath() {
  char path[PATH_MAX];
  EXPECT_NE(::realpath("/proc/self/exe", path), nullptr);
  return path;
}

// Steps of the module's life, as the module class below sees them.
std::vector<std::string> gSteps;

// Turns hidden ordering into comparable text. A construction that comes before the subsystems are
// up, or an extra Initialize, changes the list and fails the comparison.
class TracingModule : public MModule {
 public:
  TracingModule() { gSteps.push_back(AreModuleSubsystemsInitialized() ? "construct" : "construct without start-up"); }
  // The singleton pointer must still lead to this object while its destructor runs. If it were
  // cleared first, the step would read "destroy another module".
  ~TracingModule() override {
    gSteps.push_back(GetModuleInstance() == this ? "destroy the singleton" : "destroy another module");
  }
  // Records the path before the base class runs, since the base call replaces it with the real
  // one. The closing step is reached only if the base call did not throw.
  void Initialize() override {
    gSteps.push_back("initialize " + Text(GetPath()));
    MModule::Initialize();
    gSteps.push_back("initialized");
  }
  // Does not call the base method, so a registration request is recorded and no plug-in is looked
  // for.
  void RegisterAllPlugins(const MString& path) override { gSteps.push_back("register " + Text(path)); }
};

// Atomic because threads that race through the first entry could run the factory at the same time;
// the count must hold even when the guard under test does not.
std::atomic<int> gFactoryCalls{0};
MModule* MakeTracingModule() {
  ++gFactoryCalls;
  return new TracingModule;
}

// Leaves the process as it found it: no module, the built-in pack, the
// library's own memory functions and lock.
class ModuleLifeTest : public vellisant::test::TempHome {
 protected:
  // The globals outlive a test, so the traces and the count start afresh here. The factory has to
  // be in place before the test's first entry into the library.
  void SetUp() override {
    TempHome::SetUp();
    gSteps.clear();
    gFactoryCalls = 0;
    SetModuleFactory(&MakeTracingModule);
  }
  void TearDown() override {
    // The module goes first, while the factory, pack, memory functions and lock it lived with are
    // still installed.
    DeleteModuleInstance();
    SetModuleFactory(nullptr);
    MLoadGlobalResources(gBuiltInResourcePack, gBuiltInResourcePackSize);
    RestoreDefaultMemoryFunctions();
    SetGlobalLock(nullptr);
    SetSystemFontListRelease(nullptr);
    TempHome::TearDown();
  }
};

// Repeated entries share one module, while an entry after deletion builds a second one, so the
// factory count ends at 2 and not 3.
TEST_F(ModuleLifeTest, InitializeLibraryOnceMakesOneModuleUntilItIsDeleted) {
  InitializeLibraryOnce();
  InitializeLibraryOnce();
  MModule* module = GetModuleInstance();
  ASSERT_NE(module, nullptr);
  // "initialize " ends in a blank because the path is still empty when no host has supplied one.
  EXPECT_EQ(gSteps, (std::vector<std::string>{"construct", "initialize ", "initialized"}));
  // No library was loaded: the module is the program's.
  EXPECT_EQ(module->GetInstanceHandle(), vellisant::platform::program_handle());
  EXPECT_EQ(Text(module->GetPath()), ProgramPath());
  // The name comes from the test program's own file, so renaming that program breaks this line and
  // its twin in the host test.
  EXPECT_EQ(Text(module->GetName()), "test_streams");
  EXPECT_EQ(Text(module->GetDocumentationFolder()), "Doc");
  EXPECT_EQ(Text(module->GetResources().FindResource(MString("logo"))->id), "logo");

  DeleteModuleInstance();
  EXPECT_EQ(GetModuleInstance(), nullptr);
  DeleteModuleInstance();  // nothing left to delete
  EXPECT_EQ(gSteps.back(), "destroy the singleton");

  InitializeLibraryOnce();
  EXPECT_NE(GetModuleInstance(), nullptr);
  EXPECT_EQ(gFactoryCalls, 2);
}

TEST_F(ModuleLifeTest, ConcurrentFirstEntriesMakeOneModule) {
  constexpr int kThreads = 8;
  // Holds the threads back until all eight have arrived, so that their first entries overlap as
  // closely as possible.
  std::latch start(kThreads);
  std::vector<MModule*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      InitializeLibraryOnce();
      // Each thread writes its own element and the vector is read only after the joins, so it
      // needs no lock.
      seen[i] = GetModuleInstance();
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(gFactoryCalls, 1);
  for (MModule* module : seen) EXPECT_EQ(module, seen[0]);
}

// A fake host: its own memory functions and lock.
void* HostAllocate(size_t size) { return std::malloc(size); }
void HostRelease(void* block) { std::free(block); }
void* HostReallocate(void* block, size_t size) { return std::realloc(block, size); }
void HostHook() {}
// Same body as HostAllocate but another address, which is how the test sees that a second table
// was taken over. Both use malloc, so a block from either can go to HostRelease.
void* OtherAllocate(size_t size) { return std::malloc(size); }

class HostLock final : public MSynchronizer {
 public:
  int32_t Lock(int32_t) override { return 0; }
  void Unlock() override {}
};

// The first call creates the module and installs the services. Later calls return the same module
// but still swap in the new table and lock.
TEST_F(ModuleLifeTest, CorlithInitializeTakesOverTheHostsServicesOnEveryCall) {
  MMemoryFunctions table{&HostAllocate, &HostRelease, &HostReallocate, &HostHook, &HostHook};
  HostLock lock;
  MSharedServices services{&table, &lock, MString("/host/knows/it/as/Effect.dll")};
  MModule* module = InitializeLibraryForHost(&services);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(gMemoryFunctions.allocate, &HostAllocate);
  EXPECT_EQ(gMemoryFunctions.release, &HostRelease);
  EXPECT_EQ(gMemoryFunctions.reallocate, &HostReallocate);
  EXPECT_EQ(gMemoryFunctions.hook4, &HostHook);
  EXPECT_EQ(gMemoryFunctions.hook5, &HostHook);
  EXPECT_EQ(&GetGlobalLock(), &lock);
  // The loader's name was the path only until Initialize found the real one;
  // the pack was loaded once, inside Initialize.
  EXPECT_EQ(gSteps, (std::vector<std::string>{"construct", "initialize /host/knows/it/as/Effect.dll", "initialized"}));
  EXPECT_EQ(Text(module->GetPath()), ProgramPath());
  EXPECT_EQ(Text(module->GetName()), "test_streams");
  EXPECT_GT(module->GetResources().GetEntryCount(), 0);

  MMemoryFunctions other{&OtherAllocate, &HostRelease, &HostReallocate, &HostHook, &HostHook};
  HostLock otherLock;
  MSharedServices again{&other, &otherLock, MString("again")};
  // Only the services change here: the module pointer is the same and the factory count stays at
  // 1.
  EXPECT_EQ(InitializeLibraryForHost(&again), module);
  EXPECT_EQ(gMemoryFunctions.allocate, &OtherAllocate);
  EXPECT_EQ(&GetGlobalLock(), &otherLock);
  EXPECT_EQ(gFactoryCalls, 1);

  // Null services give null even though a module exists, and that module is left in place, as the
  // unchanged factory count shows next.
  EXPECT_EQ(InitializeLibraryForHost(nullptr), nullptr);
  // A plug-in entry afterwards finds the module.
  InitializeLibraryOnce();
  EXPECT_EQ(gFactoryCalls, 1);
  // Both locks are locals of this test and are gone before TearDown runs. The module must be
  // deleted and the global lock reset while otherLock is still alive.
  DeleteModuleInstance();
  SetGlobalLock(nullptr);
}

// The two factories separate two kinds of failure: an MException is swallowed without a report,
// while another exception is swallowed and reported to the system exception sink.
MModule* FailingFactory() { throw MException(MString("no module today")); }
MModule* BrokenFactory() { throw std::runtime_error("broken"); }
std::vector<std::string> gReports;
void CollectReport(const MString& text) { gReports.push_back(Text(text)); }

TEST_F(ModuleLifeTest, AFactoryThatFailsLeavesNoModuleAndNoError) {
  gReports.clear();
  // TearDown does not restore the sink, so the previous one is kept here and put back at the end.
  MSystemExceptionSink previous = SetSystemExceptionSink(&CollectReport);
  SetModuleFactory(&FailingFactory);
  EXPECT_NO_THROW(InitializeLibraryOnce());
  EXPECT_EQ(GetModuleInstance(), nullptr);
  MSharedServices services{nullptr, nullptr, MString("x")};
  EXPECT_EQ(InitializeLibraryForHost(&services), nullptr);
  EXPECT_TRUE(gReports.empty());

  SetModuleFactory(&BrokenFactory);
  // A failed attempt is not remembered as done: this entry calls the new factory, which is why a
  // report appears.
  EXPECT_NO_THROW(InitializeLibraryOnce());
  EXPECT_EQ(GetModuleInstance(), nullptr);
  // Exactly one report is expected, and it carries the fixed text rather than the exception's own
  // "broken".
  EXPECT_EQ(gReports, std::vector<std::string>{"SYSTEM EXCEPTION! MCreateModuleInstance"});
  SetSystemExceptionSink(previous);
}

TEST_F(ModuleLifeTest, AnUnreadableBuiltInPackLeavesTheResourcesEmpty) {
  // The second little-endian word gives an index of 200 bytes, but a single byte follows the
  // 12-byte header.
  const uint8_t garbage[] = {0, 0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0, '<'};
  // A header, an index and one entry that points past the blob.
  const std::string index =
      "<solution><resources><resource id=\"a\" offset=\"0\" size=\"1\"/>"
      "<resource id=\"b\" offset=\"0\" size=\"9\"/></resources></solution>";
  // The index is 120 characters long, so its length fits in one byte; an index above 255 would
  // need the next byte too. The third word, 1, matches the single blob byte 'x'. Entry "a" (offset
  // 0, size 1) fits in it, entry "b" (offset 0, size 9) does not.
  std::vector<uint8_t> halfGood = {0, 0, 0, 0, static_cast<uint8_t>(index.size()), 0, 0, 0, 1, 0, 0, 0};
  halfGood.insert(halfGood.end(), index.begin(), index.end());
  halfGood.push_back('x');
  for (const std::vector<uint8_t>& pack : {std::vector<uint8_t>(garbage, garbage + sizeof(garbage)), halfGood}) {
    // The pack must be set before the module is initialized, because Initialize is where it gets
    // read.
    MLoadGlobalResources(pack.data(), static_cast<uint32_t>(pack.size()));
    InitializeLibraryOnce();
    ASSERT_NE(GetModuleInstance(), nullptr);
    MResourcePack& resources = GetModuleInstance()->GetResources();
    EXPECT_EQ(resources.GetEntryCount(), 0);
    EXPECT_EQ(resources.GetSubItemCount(), 0);
    // Entry "a" is valid on its own, yet it cannot be found: one bad entry empties the whole pack.
    ExpectFailure([&] { resources.FindResource(MString("a")); }, 0, "Cannot find requested resource (a).");
    // Without this the second round would find the existing module and never read its own pack.
    DeleteModuleInstance();
  }
}

// The ids and image sizes the multiband adapter and the equalizer ask for.
TEST_F(ModuleLifeTest, TheBuiltInPackHoldsEveryImageTheEditorsAskFor) {
  InitializeLibraryOnce();
  MResourcePack& pack = GetModuleInstance()->GetResources();
  EXPECT_EQ(Text(pack.name), "solution");
  struct Image {
    const char* id;
    int width, height;
    bool topDown;
  };
  std::vector<Image> images = {{"logo", 32, 32, false}};
  for (const char* id : {"MultiBandMute0", "MultiBandMute1", "MultiBandSolo0", "MultiBandSolo1", "MultiBandBypass0",
                         "MultiBandBypass1"}) {
    images.push_back({id, 11, 11, false});
  }
  for (const char* id : {"Eqbandpass", "Eqhighpass", "Eqhighshelf", "Eqlowpass", "Eqlowshelf", "Eqhighslope",
                         "Eqlowslope", "Eqnotch", "Eqallpass", "Eqpeak"}) {
    images.push_back({id, 26, 16, true});
  }
  // Image keeps bare pointers, so these strings must outlive the images vector.
  static const std::string points[] = {"Eqeqpoint",  "Eqeqpoint1", "Eqeqpoint2", "Eqeqpoint3",
                                       "Eqeqpoint4", "Eqeqpoint5", "Eqeqpoint6", "Eqeqpoint7",
                                       "Eqeqpoint8", "Eqeqpoint9", "Eqeqpoint10"};
  // The reference matters: with a copy, c_str() would dangle after each turn of the loop.
  for (const std::string& id : points) images.push_back({id.c_str(), 19, 19, true});
  // The symbols of the edit's keyboard button and of the on-screen keyboard,
  // 24 x 12 alpha masks.
  const char* masks[] = {"KeyboardKey", "KeyboardEnter", "KeyboardBackspace"};
  // With the default style definition.
  EXPECT_EQ(pack.GetEntryCount(), static_cast<int32_t>(images.size() + std::size(masks) + 1));
  for (const char* id : masks) {
    SCOPED_TRACE(id);
    MResourcePack::Entry* entry = pack.FindResource(MString(id));
    EXPECT_FALSE(entry->compressed);
    EXPECT_EQ(entry->GetMemoryStream().GetSize(), 544);
  }

  for (const Image& image : images) {
    SCOPED_TRACE(image.id);
    MResourcePack::Entry* entry = pack.FindResource(MString(image.id));
    EXPECT_FALSE(entry->compressed);
    MMemoryStream& data = entry->GetMemoryStream();
    // An 18-byte TGA header and four bytes per pixel: the 32 by 32 logo takes 18 + 4096 = 4114
    // bytes. It is an ASSERT because the header bytes are read next.
    ASSERT_EQ(data.GetSize(), 18 + image.width * image.height * 4);
    const uint8_t* tga = data.GetCurrentData();
    EXPECT_EQ(tga[2], 2);  // uncompressed true colour
    // Width and height are little-endian 16-bit values; the shift binds tighter than the OR.
    EXPECT_EQ(tga[12] | tga[13] << 8, image.width);
    EXPECT_EQ(tga[14] | tga[15] << 8, image.height);
    EXPECT_EQ(tga[16], 32);
    // Bit 5 of the TGA descriptor is set when the first row stored is the top one.
    EXPECT_EQ((tga[17] & 0x20) != 0, image.topDown);
  }
  // The equalizer asks in lower case.
  EXPECT_EQ(Text(pack.FindResource(MString("eqeqpoint"))->id), "Eqeqpoint");
  // The style definition, deflated, is itself a pack: its header's first
  // word is 0.
  MResourcePack::Entry* style = pack.FindResource(MString("mstyle"));
  EXPECT_TRUE(style->compressed);
  // Filled with ones so that bytes the read leaves untouched cannot pass for the expected zeros.
  uint8_t header[4] = {1, 1, 1, 1};
  EXPECT_EQ(style->OpenForReading().Read(header, 4), 4);
  EXPECT_EQ(header[0] | header[1] | header[2] | header[3], 0);
}

// Named functions

std::vector<std::string> gCalls;
// Returns an argument rather than a constant, so the 41 seen by the caller proves that the array
// reached the function.
int64_t First(MModule*, MTaggedValue* arguments) {
  gCalls.push_back("first");
  return arguments[1].GetValue();
}
int64_t Second(MModule*, MTaggedValue*) {
  gCalls.push_back("second");
  return 2;
}

// Names are matched by case and in the order they were added. A duplicate is accepted but stays
// hidden behind the first, and an unknown or null name gives -1 without calling anything.
TEST(MModuleNamedFunctionsTest, CallsTheFirstEntryOfExactlyThatName) {
  gSteps.clear();
  gCalls.clear();
  {
    // Lives in an inner block so that its destructor has added its step before the list is
    // compared. It was never the singleton, hence "destroy another module".
    TracingModule module;
    EXPECT_TRUE(module.AddNamedFunction("MWindowsConfiguration", &First));
    EXPECT_TRUE(module.AddNamedFunction("MWindowsConfiguration", &Second));
    EXPECT_TRUE(module.AddNamedFunction("Other", &Second));
    EXPECT_FALSE(module.AddNamedFunction(nullptr, &Second));
    EXPECT_FALSE(module.AddNamedFunction("Null", nullptr));

    MTaggedValue arguments[4];
    arguments[1].SetValue(41);
    EXPECT_EQ(module.CallNamedFunction("MWindowsConfiguration", arguments), 41);
    EXPECT_EQ(module.CallNamedFunction("Other", arguments), 2);
    EXPECT_EQ(module.CallNamedFunction("mwindowsconfiguration", arguments), -1);
    EXPECT_EQ(module.CallNamedFunction("Missing", arguments), -1);
    EXPECT_EQ(module.CallNamedFunction(nullptr, arguments), -1);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"first", "second"}));

    // "MRegisterAllPlugins" goes to the virtual, with argument 0 as its path.
    char path[] = "/plug-ins";
    // The value only borrows the array, which has to stay alive through the call.
    arguments[0].SetBorrowed(path);
    EXPECT_EQ(module.CallNamedFunction("MRegisterAllPlugins", arguments), 0);
    // A zero argument and a missing argument array both count as an empty path, which gives the
    // two bare "register " steps.
    arguments[0].SetValue(0);
    EXPECT_EQ(module.CallNamedFunction("MRegisterAllPlugins", arguments), 0);
    EXPECT_EQ(module.CallNamedFunction("MRegisterAllPlugins", nullptr), 0);

    // Earlier entries, the hidden duplicate included, already take up slots, so the loop fills
    // only what is left. The refused addition afterwards must not change the count.
    while (module.GetNamedFunctionCount() < MModule::kNamedFunctionCapacity) {
      ASSERT_TRUE(module.AddNamedFunction("Filler", &Second));
    }
    EXPECT_FALSE(module.AddNamedFunction("One too many", &Second));
    EXPECT_EQ(module.GetNamedFunctionCount(), MModule::kNamedFunctionCapacity);
  }
  EXPECT_EQ(gSteps, (std::vector<std::string>{"construct", "register /plug-ins", "register ", "register ",
                                              "destroy another module"}));
}

// The handle is checked before the module, so a library without either reports that it has not
// been loaded.
TEST(MDynamicLibraryTest, CallServiceNeedsAHandleAndThenAModule) {
  MDynamicLibrary empty;
  ExpectFailure([&] { empty.CheckLoaded(); }, 0, "Dynamic link library has not been loaded.");
  ExpectFailure([&] { empty.CallService("MRegisterAllPlugins", nullptr); }, 0,
                "Dynamic link library has not been loaded.");

  // The program has no CorlithDLLInitialize: loading leaves no module.
  MDynamicLibrary program;
  // A null name gives a handle to the running program itself, which is valid without a separate
  // library file.
  program.handle = ::dlopen(nullptr, RTLD_NOW);
  ASSERT_NE(program.handle, nullptr);
  MModule module;
  module.DLLLoaded(program);
  EXPECT_EQ(program.module, nullptr);
  ExpectFailure([&] { program.CallService("MRegisterAllPlugins", nullptr); }, 0,
                "The library does not support Quorvane service access.");

  // Without a handle DLLLoaded fails quietly.
  module.DLLLoaded(empty);
  EXPECT_EQ(empty.module, nullptr);
}

// Data folders and documentation

class MModuleDataTest : public vellisant::test::TempHome {
 protected:
  // The expected paths are built from the temporary home, so the folders are created there.
  std::string Maker() const { return Home() + "/.config/Quorvane"; }
};

TEST_F(MModuleDataTest, DataFoldersLieBelowTheMakersUserFolderAndAreCreated) {
  MModule module;
  module.SetName(MString("Vellisant"));
  EXPECT_EQ(Text(module.GetOwnDataPath()), Maker() + "/Vellisant");
  EXPECT_TRUE(std::filesystem::is_directory(Maker() + "/Vellisant"));
  EXPECT_EQ(Text(MModule::GetDataPath(MString("Other"))), Maker() + "/Other");
  EXPECT_EQ(Text(MModule::GetGlobalDataPath()), Maker() + "/Data");
  EXPECT_TRUE(std::filesystem::is_directory(Maker() + "/Data"));

  // An existing folder is left as it is.
  WriteFile(".config/Quorvane/Other/keep.txt", "kept");
  // Asking for a folder that exists gives the same path and must not empty it.
  EXPECT_EQ(Text(MModule::GetDataPath(MString("Other"))), Maker() + "/Other");
  EXPECT_EQ(ReadFile(Maker() + "/Other/keep.txt"), "kept");

  ::setenv("XDG_CONFIG_HOME", (Home() + "/elsewhere").c_str(), 1);
  // The base folder is looked up on each call: the same method gave the .config path before the
  // variable was set.
  EXPECT_EQ(Text(MModule::GetGlobalDataPath()), Home() + "/elsewhere/Quorvane/Data");
}

TEST_F(MModuleDataTest, AFolderThatCannotBeMadeIsNotAnError) {
  // A plain file takes the maker's place, so no folder can be created below it. The path is still
  // returned, and documentation read from there is empty.
  WriteFile(".config/Quorvane", "a file where the maker's folder should be");
  MString path;
  EXPECT_NO_THROW(path = MModule::GetDataPath(MString("Vellisant")));
  EXPECT_EQ(Text(path), Maker() + "/Vellisant");
  EXPECT_EQ(Text(MModule::GetGlobalDataPath()), Maker() + "/Data");
  MModule module;
  EXPECT_EQ(Text(module.LoadDocumentation(MString("FPresets"))), "");
}

TEST_F(MModuleDataTest, DocumentationComesFromTheModulesFolderOfTheGlobalDataFolder) {
  WriteFile(".config/Quorvane/Data/DocEffects/FPresets.txt", "Presets\r\nare kept\r\nhere.\r\n");
  WriteFile(".config/Quorvane/Data/Doc/FPresets.txt", "the default folder");
  // The explicit length of 7 keeps the text from ending at the NUL. The literal is split so that
  // the 'c' is not read as another hex digit of \x01.
  WriteFile(".config/Quorvane/Data/Doc/Zero.txt", std::string("a\0b\x01"
                                                              "c\td",
                                                              7));
  MModule module;
  EXPECT_EQ(Text(module.LoadDocumentation(MString("FPresets"))), "the default folder");
  // NUL becomes a line feed, the control character 1 is dropped and the tab stays.
  EXPECT_EQ(Text(module.LoadDocumentation(MString("Zero"))), "a\nbc\td");
  module.SetDocumentationFolder(MString("DocEffects"));
  // The same name now comes from the other folder, with each CR LF pair reduced to LF.
  EXPECT_EQ(Text(module.LoadDocumentation(MString("FPresets"))), "Presets\nare kept\nhere.\n");
  EXPECT_EQ(Text(module.LoadDocumentation(MString("FMissing"))), "");
}

}  // namespace
