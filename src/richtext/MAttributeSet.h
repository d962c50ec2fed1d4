#pragma once
// A named, recorded sequence of tags of the rich-text mark-up: a tag set,
// which a later tag of the same name replays.

#include "foundation/MList.h"
#include "foundation/MObject.h"
#include "foundation/MString.h"
#include "streams/xml/MMLParser.h"

// One tag as it was read: its name, a copy of its attributes and whether it
// was a closing tag.
struct MRecordedTag {
  MString name;
  MXMLAttributeList attributes;
  bool closing = false;
};

class MAttributeSet : public MObject {
 public:
  MAttributeSet() = default;
  explicit MAttributeSet(const MString& name) : name(name) {}
  // Deletes every recorded tag with its attributes, frees the list and
  // releases the name.
  ~MAttributeSet() override;

  MString name;
  MOwnedList<MRecordedTag, 2> tags;
};

// The sets of a document, in the order they were defined.
using MAttributeSetGroupList = MOwnedList<MAttributeSet, 2>;
