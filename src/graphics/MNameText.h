#pragma once
// The text an object is known by where lists, trees, menus and the font
// list show or look it up: an item's text, a folder item's name, a face
// name. GetNameString reads it for each of them through one body.
//
// Threads: those of the object.

#include "foundation/MString.h"

class MNameText {
 public:
  virtual ~MNameText() = default;
  // A copy that shares the text: a static 8-bit text stays static.
  virtual MString GetNameText() const = 0;

 protected:
  MNameText() = default;
  MNameText(const MNameText&) = default;
  MNameText& operator=(const MNameText&) = default;
};

inline MString GetNameString(const MNameText& object) { return object.GetNameText(); }
