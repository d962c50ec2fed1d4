#pragma once
// Small XML services of the adapter's stores.
//
// Threads: the caller's; the tree's owner guards it.

#include "foundation/MString.h"

#include <cstdint>

class MXMLItem;

// The first direct child whose name equals `name` (no case), the one
// HasSubItem finds, or null; the element is only read.
MXMLItem* FindSubItemByName(const MXMLItem& element, const MString& name);
// Removes every direct child whose name equals `name` (no case); the other
// children keep their order.
void RemoveSubItemsByName(MXMLItem& element, const MString& name);
// The attribute as the value's base-10 digits (all twenty for the largest).
void SetAttributeU64(MXMLItem& element, const MString& name, uint64_t value);
