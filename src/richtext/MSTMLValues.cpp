/*
 * Turns attribute text of the rich-text mark-up into numbers, colours, sizes and enumeration
 * values. A caller finds an attribute by name and hands its text to the reader for that form. Both
 * number bases share one digit loop, sizes go either to that loop or to the style size table, and
 * enumeration names go through one template. An unknown name gives 0, which a caller can't tell
 * from a real 0.
 */
#include "richtext/MSTMLValues.h"

#include "foundation/CompareNoCase.h"
#include "graphics/base/MStyle.h"
#include "richtext/MSTMLItem.h"
#include "values/MContentRef.h"

namespace MSTMLValues {

namespace {

bool EqualsNoCase(const MString& text, const char* name) {
  return MString::CompareRange(text, 0, MString(name), 0, MString::kWholeLength) == 0;
}

// Letters are decoded before the base is checked: "a" gives 10, refused in base 10 and accepted in
// base 16.
int32_t DigitValue(char16_t c, int base) {
  int32_t digit = -1;
  if (c >= u'0' && c <= u'9') {
    digit = c - u'0';
  } else if (c >= u'A' && c <= u'F') {
    digit = c - u'A' + 10;
  } else if (c >= u'a' && c <= u'f') {
    digit = c - u'a' + 10;
  }
  return digit < base ? digit : -1;
}

int64_t ReadNumber(const MString& text, int base) {
  const int32_t length = text.GetLength();
  int32_t i = 0;
  bool negative = false;
  if (length > 0 && text[0] == u'-') {
    negative = true;
    i = 1;
  }
  // Unsigned, so that too many digits wrap instead of overflowing a signed type. "-12px" stops at
  // "p" with n = 12 and returns -12; a lone "-" returns 0.
  uint64_t n = 0;
  for (; i < length; ++i) {
    const int32_t digit = DigitValue(text[i], base);
    if (digit < 0) break;
    n = n * uint64_t(base) + uint64_t(digit);
  }
  return int64_t(negative ? 0 - n : n);
}

// A name of an enumeration's table, or of the names the table does not
// reach (extra values numbered from `firstExtra`).
template <class E>
int32_t ParseWithExtras(const MString& name, const char* const* extras, int32_t extraCount, int32_t firstExtra) {
  if (name.IsEmpty()) return 0;
  const int32_t value = MEnumDeclaration<E>::Names().Find(name);
  if (value >= 0) return value;
  // The order of the extras fixes their numbers: "controlitem" is entry 1 of ParseStdColor's list
  // and gives 8 + 1 = 9, unless the enumeration's own table has the name.
  for (int32_t i = 0; i < extraCount; ++i) {
    if (EqualsNoCase(name, extras[i])) return firstExtra + i;
  }
  return 0;
}

// An entry's position is its metric number. With fewer names than kStyleSizeCount the array would
// end in null pointers, which FindStyleSizeByName would hand on as names.
const char* const kStyleSizeNames[kStyleSizeCount] = {
    "deflayoutspace",
    "scrollerlayoutspace",
    "xspaceinmcontent",
    "yspaceinmcontent",
    "xborderinmcontent",
    "yborderinmcontent",
    "defaultlistboxitemheight",
    "listboxitemcheckboxsize",
    "defaulttreeitemheight",
    "treeitemcheckboxsize",
    "alphaenabled",
    "alphadisabled",
    "tabsetleftsize",
    "tabsetrightsize",
    "tabsetoverlapsize",
    "menubarleftsize",
    "menubarrightsize",
    "menubaroverlapsize",
    "checkboxiconsize",
    "maxstdiconsizex",
    "maxstdiconsizey",
    "maxstdbitmapsizex",
    "maxstdbitmapsizey",
    "hsplittersize",
    "vsplittersize",
    "windowbordersizex",
    "windowbordersizey",
};

}  // namespace

// The result points into the list's attribute, so it is usable only as long as that attribute
// lives.
const MString* FindAttribute(const MXMLAttributeList& attributes, const char* name) {
  // The tokenizer puts a later attribute of a repeated name first.
  for (const MAttribute* attribute : attributes) {
    if (EqualsNoCase(attribute->name, name)) return &attribute->value;
  }
  return nullptr;
}

int64_t ReadDecimal(const MString& text) { return ReadNumber(text, 10); }
int64_t ReadHexadecimal(const MString& text) { return ReadNumber(text, 16); }
MColor ReadColor(const MString& text) { return MColor::FromHexString(text); }

MSTMLSize ReadSize(const MString& text) {
  MSTMLSize size;
  if (text.IsEmpty()) return size;
  // A minus sign comes here too: "-5" is looked up as a name and, not being one, ends as style
  // size 0.
  if (text[0] < u'0' || text[0] > u'9') {
    size.kind = MSTMLSize::kStyleSize;
    size.styleSize = FindStyleSizeByName(text);
    return size;
  }
  size.value = int32_t(ReadDecimal(text));
  // The number stops at the first non-digit, so "50%" and "50 %" both give 50 and kPercent.
  size.kind = text.Find(u'%') >= 0 ? MSTMLSize::kPercent : MSTMLSize::kPixels;
  return size;
}

int32_t FindStyleSizeByName(const MString& name) {
  if (name.IsEmpty()) return 0;
  for (int32_t i = 0; i < kStyleSizeCount; ++i) {
    if (EqualsNoCase(name, kStyleSizeNames[i])) return i;
  }
  return 0;
}

const char* GetStyleSizeName(int32_t index) {
  return index >= 0 && index < kStyleSizeCount ? kStyleSizeNames[index] : nullptr;
}

int32_t ParseVerticalPlacement(const MString& name) {
  static const char* const kExtras[] = {"Stretch"};
  return ParseWithExtras<MVerticalObjectLayout>(name, kExtras, 1, 3);
}

int32_t ParseHorizontalPlacement(const MString& name) {
  // No extras: with a count of 0 the null list is never read.
  return ParseWithExtras<MHorizontalObjectLayout>(name, nullptr, 0, 0);
}

int32_t ParseStdColor(const MString& name) {
  static const char* const kExtras[] = {"control", "controlitem", "info", "shortcut"};
  return ParseWithExtras<MStdColor>(name, kExtras, 4, 8);
}

int32_t ParseStdIcon(const MString& name) {
  static const char* const kExtras[] = {"controlname"};
  return ParseWithExtras<MStdIcon>(name, kExtras, 1, 53);
}

int32_t ParseStdBitmap(const MString& name) {
  static const char* const kExtras[] = {"arrow", "wait", "cross"};
  return ParseWithExtras<MStdBitmap>(name, kExtras, 3, 5);
}

}  // namespace MSTMLValues
