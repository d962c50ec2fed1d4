#pragma once
// A name and value pair of strings: XML attributes, reply header lines and
// form fields.

#include "foundation/MString.h"

class MAttribute {
 public:
  MAttribute() = default;
  MAttribute(const MString& name, const MString& value) : name(name), value(value) {}

  MString name;
  MString value;
};
