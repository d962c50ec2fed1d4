#include "editors/MEditorCreators.h"

#include "controls/core/MXmlLoader.h"
#include "editors/graph/MGraphEditor.h"

void MEditorCreators::Install() { MControl::MXmlLoader::AddRegistrar(&RegisterAll); }

void MEditorCreators::RegisterAll() {
  using Loader = MControl::MXmlLoader;
  Loader::Register<Loader::Control<MGraphEditor>>("grapheditor");
}
