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
  // The folder of the global data folder the product's help texts are read
  // from.
  static constexpr const char* kDocumentationFolder = "DocEffects";

  // The documentation folder, the window-system start-up, then the extra
  // text files of the documentation generator.
  void Initialize() override;

  // The extra text files the documentation generator reads, in order.
  static MStringList& GetDocumentationSources();

  // The framework start-up's factory of the module.
  static MModule* Create();
};
