#pragma once
// The writer of the host's state documents, which are ASCII throughout: the
// compact layout without the general writer's passes over UTF-16 units.

#include <cstdint>
#include <vector>

class MString;
class MXMLItem;

// The bytes of item.Save(stream, true, encoding), appended, when the
// encoding is UTF-8 and every name and value of the tree is ASCII (names
// that only letters, digits, '_', ':', '-' and '.' make); otherwise false
// with the bytes as they were, for Save to write or refuse the tree.
bool SaveCompactASCII(const MXMLItem& item, const MString& encoding, std::vector<uint8_t>& bytes);
