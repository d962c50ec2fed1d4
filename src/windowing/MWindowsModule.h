#pragma once
// The module of a library that runs the GUI context. It adds the named
// functions through which other libraries of the framework loaded into the
// process share the context ("MWindowsConfiguration", "MWindowsCreateStyle",
// "MWindowsRegisterStyle"), hands the context to every library it loads,
// and deletes the context it created when it goes.
//
// Threads: the thread that enters or leaves the library (the host's GUI
// thread).

#include "streams/module/MModule.h"

class MStyle;
class MWindows;

class MWindowsModule : public MModule {
 public:
  MWindowsModule() = default;
  // Deletes the context this module created, if it still lives.
  ~MWindowsModule() override;

  // Hands the context on to the loaded library.
  void DLLLoaded(MDynamicLibrary& library) override;
  // The module's start-up, then the three named functions.
  void Initialize() override;
  // Hooks for subclasses: a style made by name (null here) and the
  // registration of styles (nothing here).
  virtual MStyle* CreateStyle(const MString& name);
  virtual void RegisterStyle(bool all);

  // Set by MWindows::CreateInstance; the module deletes that context.
  void SetOwnedContext(MWindows* context) noexcept { ownedContext_ = context; }
  MWindows* GetOwnedContext() const noexcept { return ownedContext_; }

 private:
  MWindows* ownedContext_ = nullptr;
};
