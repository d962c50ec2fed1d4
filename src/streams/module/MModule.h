#pragma once
// The library's module: the one object that owns what the framework needs
// for the library's whole life (its own path and name, the built-in
// resource pack, the console stream, the table of named functions that other
// libraries of the framework may call), and whose construction and
// destruction bracket the process-wide subsystems the libraries above
// register (the font code's FreeType library). How the module comes into
// being and goes is in MModuleInstance.h.
//
// The module's files live below the maker's user folder,
// $XDG_CONFIG_HOME/Quorvane (~/.config/Quorvane): a folder per module and
// the shared folder "Data" with the documentation texts.
//
// Threads: the module is built, initialised and destroyed by the host
// thread that enters or leaves the library; afterwards its fields are only
// read. The data-folder operations may be called from any thread.

#include "foundation/MObject.h"
#include "foundation/MString.h"
#include "foundation/MStringList.h"
#include "streams/MStdFileStream.h"
#include "streams/module/MResourcePack.h"

#include <cstdint>

class MDynamicLibrary;
class MModule;
class MTaggedValue;

// A loaded file (the library or the program), named by its load address;
// null when unknown.
using MInstanceHandle = const void*;

// A function another library of the framework calls on this module by name.
// The argument table has four entries; entries of kind 2 belong to the
// caller, which deletes them after the call.
using MNamedFunction = int64_t (*)(MModule* module, MTaggedValue* arguments);

class MModule : public MObject {
 public:
  static constexpr int32_t kNamedFunctionCapacity = 64;

  // Empty fields and the documentation folder "Doc", then the framework's
  // start-up: the desktop's component services (nothing on Linux) and the
  // registered subsystems. Never throws.
  MModule();
  // Releases the system font list and stops the registered subsystems, the
  // translation table and the component services, then the fields in
  // reverse order.
  ~MModule() override;
  MModule(const MModule&) = delete;
  MModule& operator=(const MModule&) = delete;

  // Initialises a framework library this module has loaded, through the
  // library's CorlithDLLInitialize, handing it this library's memory
  // functions and global lock. Never throws: without that export, or on a
  // failure, the library's module stays null.
  virtual void DLLLoaded(MDynamicLibrary& library);
  // The second stage of start-up: the path from the instance handle, the
  // built-in pack, the name (the path's base name unless set before), and
  // the pack beside the library ("qrf" in place of the extension) when the
  // built-in one gave nothing. Never throws; a failure ends it silently.
  virtual void Initialize();
  // A hook for subclasses; answers 0.
  virtual int32_t QueryHook();
  // Reached through the named function "MRegisterAllPlugins"; does nothing.
  virtual void RegisterAllPlugins(const MString& path);

  // "MRegisterAllPlugins" calls RegisterAllPlugins with argument 0 as 8-bit
  // text and answers 0; any other name runs the first table entry of exactly
  // that name and answers its result; -1 when none has it.
  int64_t CallNamedFunction(const char* name, MTaggedValue* arguments);
  // Appends an entry; false (and nothing added) when the table is full or
  // an argument is null. The name must live as long as the module.
  bool AddNamedFunction(const char* name, MNamedFunction function) noexcept;
  int32_t GetNamedFunctionCount() const noexcept { return namedFunctionCount_; }

  // The data folder of a module: the maker's user folder joined with the
  // name, created with its parents. Creation failures are not reported (the
  // caller finds out when it opens a file there); "Could not retrieve system
  // path." comes only when the system has no home folder at all.
  static MString GetDataPath(const MString& moduleName);
  MString GetOwnDataPath() const { return GetDataPath(name_); }
  // The maker's user folder joined with "Data", created the same way.
  static MString GetGlobalDataPath();
  // The file name + ".txt" in the documentation folder of the global data
  // folder, read as 8-bit text (CR removed, zero bytes as line feeds); the
  // empty text when it is missing or unreadable. Never throws.
  MString LoadDocumentation(const MString& name) const;

  const MString& GetPath() const noexcept { return path_; }
  void SetPath(const MString& path) { path_ = path; }
  const MString& GetName() const noexcept { return name_; }
  void SetName(const MString& name) { name_ = name; }
  MResourcePack& GetResources() noexcept { return resources_; }
  MConsoleStream& GetConsole() noexcept { return console_; }
  const MString& GetDocumentationFolder() const noexcept { return documentationFolder_; }
  // A subclass sets it before it calls Initialize.
  void SetDocumentationFolder(const MString& folder) { documentationFolder_ = folder; }
  MInstanceHandle GetInstanceHandle() const noexcept { return instanceHandle_; }
  void SetInstanceHandle(MInstanceHandle handle) noexcept { instanceHandle_ = handle; }

 private:
  struct NamedFunction {
    const char* name;
    MNamedFunction function;
  };

  MString path_;  // normal form: '/' separators, no trailing '/'
  MString name_;
  MResourcePack resources_;
  NamedFunction namedFunctions_[kNamedFunctionCapacity] = {};
  int32_t namedFunctionCount_ = 0;
  MStringList strings_;  // no use is set for it; released with the module
  MConsoleStream console_;
  MString documentationFolder_;
  MInstanceHandle instanceHandle_ = nullptr;
};

// A process-wide subsystem of a library above the module (the font code's
// FreeType library): started by the first module's start-up, stopped by the
// destructor of the module that completed it, after the font list's
// release. A second module in one process shares what the first started.
struct MModuleSubsystem {
  void (*start)() noexcept;
  void (*stop)() noexcept;
};
// Registers a subsystem, while the library's static objects are made, before
// any module exists; started in the order registered, stopped in reverse.
// False when the table (8 entries) is full.
bool RegisterModuleSubsystem(MModuleSubsystem subsystem) noexcept;

// Whether a module's start-up completed and its destructor has yet to run.
bool AreModuleSubsystemsInitialized() noexcept;

// The font code installs the release of its system font list, which the
// module's destructor runs before it stops the subsystems.
using MFontListRelease = void (*)() noexcept;
void SetSystemFontListRelease(MFontListRelease release) noexcept;
