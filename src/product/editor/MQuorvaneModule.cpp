/*
 * Sets the documentation folder, starts the window system and then fills the shared list of
 * documentation sources.
 */
#include "product/editor/MQuorvaneModule.h"

MStringList& MQuorvaneModule::GetDocumentationSources() {
  static MStringList sources;
  return sources;
}

MModule* MQuorvaneModule::Create() { return new MQuorvaneModule(); }

void MQuorvaneModule::Initialize() {
  SetDocumentationFolder(MString(kDocumentationFolder));
  MWindowsModule::Initialize();
  MStringList& sources = GetDocumentationSources();
  // Emptied first, so a repeated Initialize does not double the entries.
  sources.Clear();
  for (const char* name : {"C:/GENDOC_LFO.txt", "C:/GENDOC_MULTIPARAM.txt", "C:/GENDOC_MIDI.txt"})
    sources.Add(MString(name));
}
