#pragma once
// The dialogs' names in control descriptions: "directorytree" (an empty
// root path, the whole file system, no files, icons on) and "filelistbox"
// (no folders, icons on), each built under its parent with an empty id,
// read from its element and, inside a layout element, appended to the
// parent's last layout with its placement read.
//
// Threads: GUI thread, like the registry.

class MDialogCreators {
 public:
  // Hands the dialogs' registrar to the registry: it runs once, now when
  // the registry is already filled, else when it is filled. Any number of
  // calls.
  static void Install();

 private:
  static void RegisterAll();
};
