#pragma once
// Objects that keep one piece of state and store it as one named attribute
// of an XML element. A subclass supplies the three conversions (ToString,
// FromString, SetDefault) and gets working Save and Load; a missing
// attribute sends the object to its default.
//
// The user value is the owner's own slot (a borrowed pointer or an owned
// MObject, deleted with the storable); value text converters find their
// context there.

#include "foundation/MObject.h"
#include "foundation/MString.h"
#include "foundation/MTaggedValue.h"

#include <utility>

class MXMLItem;

class MStorable : public MObject {
 public:
  MStorable() = default;
  MStorable(const MStorable&) = delete;
  MStorable& operator=(const MStorable&) = delete;
  ~MStorable() override;

  // The text the object is stored under; the base gives the empty text.
  virtual MString ToString();
  // Takes a stored text back; the base does nothing.
  virtual void FromString(const MString& text);
  // Back to the default state; true when the state changed. The base does
  // nothing and returns false.
  virtual bool SetDefault();
  // Sets the attribute named GetName() to ToString(); true.
  virtual bool Save(MXMLItem& item);
  // FromString of the attribute named GetName() (case ignored), or
  // SetDefault when the element has none.
  virtual void Load(MXMLItem& item);

  MString GetName() const { return name_; }
  void SetName(const MString& name) { name_ = name; }

  MTaggedValue& GetUserValue() noexcept { return userValue_; }
  // Deletes an owned object held before.
  void SetUserValue(MTaggedValue&& value) noexcept { userValue_ = std::move(value); }

 protected:
  MString name_{"value"};
  MTaggedValue userValue_;
};
