#pragma once
// The editors' names in control descriptions: "grapheditor", built under
// its parent with an empty id, read from its element and, inside a layout
// element, appended to the parent's last layout with its placement read.
//
// Threads: GUI thread, like the registry.

class MEditorCreators {
 public:
  // Hands the editors' registrar to the registry: it runs once, now when
  // the registry is already filled, else when it is filled. Any number of
  // calls; the editor's start and fixtures that load descriptions call it.
  static void Install();

 private:
  static void RegisterAll();
};
