#pragma once
// The editors' names in control descriptions: "grapheditor",
// "coloreditor" and "signalgeneratoreditor", built under their parent with
// an empty id (the colour editor with its own colour, the signal generator
// editor with its own default generator), read from their element and, inside a layout
// element, appended to the parent's last layout with the placement read.
// The same installation gives the colour select buttons their "Select a
// color" window.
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
