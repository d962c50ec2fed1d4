/*
 * Save and Load run the subclass's conversions around one named attribute.
 */
#include "values/MStorable.h"

#include "streams/xml/MXMLItem.h"

MStorable::~MStorable() = default;

MString MStorable::ToString() { return MString(); }

void MStorable::FromString(const MString&) {}

bool MStorable::SetDefault() { return false; }

bool MStorable::Save(MXMLItem& item) {
  item.SetAttribute(name_, ToString());
  return true;
}

void MStorable::Load(MXMLItem& item) {
  // GetAttribute takes no name: it reads the attribute this HasAttribute has just found.
  if (item.HasAttribute(name_))
    FromString(item.GetAttribute());
  else
    SetDefault();
}
