#pragma once
// Small text helpers shared by the XML tokenizer, reader and writer: they
// scan and build UTF-16 text in plain buffers and turn it into MString once.

#include "foundation/MString.h"

#include <cstdint>
#include <string>

namespace MXMLText {

std::u16string ToU16(const MString& text);
MString FromU16(const char16_t* text, size_t length);
inline MString FromU16(const std::u16string& text) { return FromU16(text.data(), text.size()); }

inline char16_t FoldCase(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

// Whole-string comparison without regard to case or accents.
bool EqualNoCase(const MString& a, const MString& b);
// MString::CompareRange of the whole strings, the same result; quicker for
// the names of documents, which are mostly ASCII and often share a block.
int32_t CompareNamesQuickly(const MString& a, const MString& b);

// "Invalid file contents. " followed by the detail, code 256; both parts
// are translated, the detail before its {0} is filled in.
[[noreturn]] void ThrowInvalidContents(const char* detail);
[[noreturn]] void ThrowInvalidContents(const char* detail, const MString& argument);

}  // namespace MXMLText
