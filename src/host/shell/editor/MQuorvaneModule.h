#pragma once
// The product library's module: the window-system module with the
// product's documentation, made by the framework start-up in place of a
// plain module.
//
// Threads: the thread that starts the framework (a host thread, under the
// start-up lock).

#include "foundation/MStringList.h"
#include "windowing/MWindowsModule.h"

class MQuorvaneModule : public MWindowsModule {
 public:
  // The stem of the help text the module's documentation is read from.
  static constexpr const char* kDocumentationName = "DocEffects";

  // The documentation name, the window-system start-up, then the extra text
  // files of the documentation generator.
  void Initialize() override;
  const MString& GetDocumentationName() const noexcept { return documentationName_; }

  // The extra text files the documentation generator reads, in order.
  static MStringList& GetDocumentationSources();

  // The framework start-up's factory of the module.
  static MModule* Create();

 private:
  MString documentationName_;
};
