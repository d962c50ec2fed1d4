/*
 * Hands the control registry one callback that binds three element names to the classes built for
 * them.
 */
#include "lists/MListCreators.h"

#include "lists/MListBoxT.h"
#include "lists/MMenuBar.h"
#include "lists/MTreeControl.h"

void MListCreators::Install() { MControl::MXmlLoader::AddRegistrar(&RegisterAll); }

void MListCreators::RegisterAll() {
  Register<MListBox>("listbox");
  Register<MTreeControl>("treecontrol");
  Register<MMenuBar>("menubar");
}
