#include "adapter/MParameterSpecialBlockT.h"

void RefreshEditorView(MObject* editor, MWrapperEditorServices::View view) {
  MWrapperEditorServices* services = MWrapperEditorServices::Installed();
  if (editor == nullptr || services == nullptr) return;
  services->RefreshEditor(editor);
  services->UpdateEditorView(editor, view);
}
