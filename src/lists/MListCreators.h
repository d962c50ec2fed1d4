#pragma once
// The lists' names in control descriptions: "listbox", "treecontrol" and
// "menubar",
// each built under its parent with an empty id, read from its element and,
// inside a layout element, appended to the parent's last layout with its
// placement read (unless it made itself the parent's client control).
//
// Threads: GUI thread, like the registry.

#include "controls/core/MXmlLoader.h"

class MListCreators {
 public:
  // Hands the lists' registrar to the registry: it runs once, now when the
  // registry is already filled, else when it is filled. Any number of
  // calls; the editor's start and fixtures that load descriptions call it.
  static void Install();

  // A further list control of this library under its name, built as the
  // two above (the menu bar is added this way).
  template <class T>
  static void Register(const char* name) {
    MControl::MXmlLoader::Register<MControl::MXmlLoader::Control<T>>(name);
  }

 private:
  static void RegisterAll();
};
