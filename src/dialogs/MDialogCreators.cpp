/*
 * Connects the dialog controls to the XML loader and installs the file dialog's queries; Install
 * hands over RegisterAll, which adds one creator for each element name.
 */
#include "dialogs/MDialogCreators.h"

#include "controls/core/MXmlLoader.h"
#include "dialogs/MDirectoryTreeControl.h"
#include "dialogs/MFileDialog.h"
#include "dialogs/MFileListBox.h"
#include "dialogs/MFileSelector.h"

void MDialogCreators::Install() {
  MControl::MXmlLoader::AddRegistrar(&RegisterAll);
  MFileDialog::InstallFileQueries();
}

void MDialogCreators::RegisterAll() {
  using Loader = MControl::MXmlLoader;
  // A creator only builds the control under the given parent, with an empty id; the
  // Loader::Control wrapper names the type it is registered for.
  Loader::Register<Loader::Control<MDirectoryTreeControl>>("directorytree", [](MControl* parent) {
    return new MDirectoryTreeControl(parent, MString(), MString(), false, true);
  });
  Loader::Register<Loader::Control<MFileListBox>>(
      "filelistbox", [](MControl* parent) { return new MFileListBox(parent, MString(), false, true); });
  Loader::Register<Loader::Control<MFileSelector>>("fileselector", [](MControl* parent) {
    return new MFileSelector(parent, MString(), MString(), nullptr, MFileSelector::kDefault);
  });
}
