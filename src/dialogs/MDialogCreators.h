#pragma once
// The dialogs' names in control descriptions: "directorytree" (an empty
// root path, the whole file system, no files, icons on), "filelistbox"
// (no folders, icons on) and "fileselector" (an empty
// root, no filters, the usual flags), each built under its parent with an empty id,
// read from its element and, inside a layout element, appended to the
// parent's last layout with its placement read.
//
// Threads: GUI thread, like the registry.

class MDialogCreators {
 public:
  // Hands the dialogs' registrar to the registry: it runs once, now when
  // the registry is already filled, else when it is filled. Any number of
  // calls. Also installs the file dialog as the save-path question of the
  // code above the dialogs.
  static void Install();

 private:
  static void RegisterAll();
};
