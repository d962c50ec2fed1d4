#pragma once
// The stored names of enumerations, in value order, and their round trip:
// each name reads back as its value in its own case, in upper and in lower
// case, narrow and UTF-16, and each value's name is the table's own text.

#include "foundation/MEnumNameHash.h"
#include "support/MStringPrinting.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace enumtest {

struct EnumCase {
  const char* label;
  std::vector<const char*> names;
  int32_t (*parse)(const MString& text);
  MString (*getName)(int32_t value);
};

template <class E>
int32_t Parse(const MString& text) {
  return static_cast<int32_t>(MEnumNames<E>::ParseName(text));
}
template <class E>
MString GetName(int32_t value) {
  return MEnumNames<E>::GetName(static_cast<E>(value));
}

inline MString Wide(const std::string& ascii) {
  std::u16string wide(ascii.begin(), ascii.end());
  return MString(wide.c_str());
}

inline std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}
inline std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

inline void ExpectEveryNameRoundTrips(const std::vector<EnumCase>& cases) {
  for (const EnumCase& e : cases) {
    SCOPED_TRACE(e.label);
    for (int32_t v = 0; v < static_cast<int32_t>(e.names.size()); ++v) {
      const std::string name = e.names[v];
      MString stored = e.getName(v);
      EXPECT_TRUE(stored.IsStatic());
      EXPECT_EQ(vellisant::test::ToUtf8(stored), name);
      for (const std::string& form : {name, Upper(name), Lower(name)}) {
        std::string narrow = form;  // kept alive: the static form refers to it
        EXPECT_EQ(e.parse(MString(narrow.c_str())), v) << form;
        EXPECT_EQ(e.parse(Wide(form)), v) << form << " (UTF-16)";
      }
    }
  }
}

}  // namespace enumtest
