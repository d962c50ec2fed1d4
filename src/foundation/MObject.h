#pragma once
// Root of the framework's class tree: objects that others own (controls,
// layouts, list elements, attached data) are destroyed through it.

class MObject {
 public:
  MObject() = default;
  MObject(const MObject&) = default;
  MObject& operator=(const MObject&) = default;
  virtual ~MObject();
};
