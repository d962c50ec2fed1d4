#pragma once
// A name and value pair of strings: XML attributes, reply header lines and
// form fields.

#include "foundation/MString.h"

#include <utility>

class MAttribute {
 public:
  MAttribute() = default;
  MAttribute(const MString& name, const MString& value) : name(name), value(value) {}
  MAttribute(MString&& name, MString&& value) noexcept : name(std::move(name)), value(std::move(value)) {}

  MString name;
  MString value;
};
