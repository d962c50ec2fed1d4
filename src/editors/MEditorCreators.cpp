/*
 * Makes the editor classes available to code that cannot name them directly, by storing a window
 * function in the colour button and registering element names with the XML loader.
 */
#include "editors/MEditorCreators.h"

#include "controls/buttons/MColorButton.h"
#include "controls/core/MXmlLoader.h"
#include "editors/graph/MGraphEditor.h"
#include "editors/misc/MColorEditor.h"
#include "editors/misc/MVector2DEditor.h"
#include "editors/signal/MSignalGeneratorEditor.h"
#include "editors/signal/MSignalGeneratorReference.h"

#include <atomic>

void MEditorCreators::Install() {
  // Release order lets a thread that loads the pointer with acquire see everything written before
  // this store.
  MColorSelectButton::selectWindow.store(&MColorEditor::ShowSelectWindow, std::memory_order_release);
  MControl::MXmlLoader::AddRegistrar(&RegisterAll);
}

void MEditorCreators::RegisterAll() {
  using Loader = MControl::MXmlLoader;
  Loader::Register<Loader::Control<MGraphEditor>>("grapheditor");
  // These editors need more than a parent to be constructed, so a captureless lambda, converted to
  // a plain function pointer by the plus sign, supplies the rest.
  Loader::Register<Loader::Control<MColorEditor>>(
      "coloreditor", +[](MControl* parent) { return new MColorEditor(parent, MString(), MValueLink<MColor>()); });
  Loader::Register<Loader::Control<MSignalGeneratorEditor>>(
      "signalgeneratoreditor", +[](MControl* parent) {
        const MSignalGeneratorReference none;
        return new MSignalGeneratorEditor(parent, MString(), none, 0, 0);
      });
  Loader::Register<Loader::Control<MVector2DEditor>>(
      "vector2deditor",
      +[](MControl* parent) { return new MVector2DEditor(parent, MString(), MValueLink<MVector2DEditor::Vector>()); });
}
