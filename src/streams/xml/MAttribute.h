#pragma once
// A name and value pair of strings: XML attributes, reply header lines and
// form fields.

#include "foundation/MString.h"

#include <cstddef>
#include <utility>

class MAttribute {
 public:
  MAttribute() = default;
  MAttribute(const MString& name, const MString& value) : name(name), value(value) {}
  MAttribute(MString&& name, MString&& value) noexcept : name(std::move(name)), value(std::move(value)) {}

  // Attributes come from blocks that attributes gave back before
  // (MXMLBlocks).
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size) noexcept;

  MString name;
  MString value;
};
