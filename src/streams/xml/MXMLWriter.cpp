// MXMLItem::Save: the indented layout for files a user may open, the compact
// layout for everything that is compressed.

#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "streams/MEncoding.h"
#include "streams/MStream.h"
#include "streams/xml/MMLParser.h"
#include "streams/xml/MXMLItem.h"
#include "streams/xml/MXMLText.h"

#include <algorithm>
#include <string>
#include <vector>

using MXMLText::FromU16;

namespace {

constexpr int32_t kMaxIndent = 32;
constexpr size_t kWrapColumn = 60;

struct EntityLookup {
  EntityLookup() {
    for (int32_t e = 0; e < MXMLEntityCount; ++e) {
      std::u16string& r = replacement[MXMLEntityTable[e].character];
      r.push_back(u'&');
      for (const char* p = MXMLEntityTable[e].name; *p; ++p) r.push_back(char16_t(*p));
      r.push_back(u';');
    }
  }
  std::u16string replacement[256];
};

const EntityLookup& Entities() {
  static const EntityLookup lookup;
  return lookup;
}

// The text's units, 8-bit text widened by sign extension as ToU16 does;
// saving calls this for every name and value, so it makes no copy.
template <class F>
void ForEachUnit(const MString& text, F&& f) {
  const size_t length = size_t(text.GetLength());
  if (const char16_t* wide = text.GetWideText()) {
    for (size_t i = 0; i < length; ++i) f(wide[i]);
  } else if (const char* narrow = text.GetStaticText()) {
    for (size_t i = 0; i < length; ++i) f(char16_t(int16_t(int8_t(narrow[i]))));
  }
}

void AppendText(std::u16string& out, const MString& text) {
  if (const char16_t* wide = text.GetWideText()) {
    out.append(wide, size_t(text.GetLength()));
    return;
  }
  ForEachUnit(text, [&](char16_t c) { out.push_back(c); });
}

void AppendEncoded(std::u16string& out, const MString& text) {
  const EntityLookup& entities = Entities();
  ForEachUnit(text, [&](char16_t c) {
    if (c < 256 && !entities.replacement[c].empty()) {
      out += entities.replacement[c];
    } else {
      out.push_back(c);
    }
  });
}

// XML 1.0 name characters; a surrogate pair stands for a character from the
// supplementary planes, which are all name characters up to U+EFFFF.
bool IsNameStart(char16_t c) {
  return c == u':' || (c >= u'A' && c <= u'Z') || c == u'_' || (c >= u'a' && c <= u'z') || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD);
}

bool IsNameChar(char16_t c) {
  return IsNameStart(c) || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool IsXMLName(const MString& name) {
  const size_t length = size_t(name.GetLength());
  if (length == 0) return false;
  const char16_t* wide = name.GetWideText();
  const char* narrow = name.GetStaticText();
  if (wide == nullptr && narrow == nullptr) return false;
  auto unit = [&](size_t i) { return wide ? wide[i] : char16_t(int16_t(int8_t(narrow[i]))); };
  for (size_t i = 0; i < length; ++i) {
    const char16_t c = unit(i);
    // Names are nearly always ASCII letters and digits: decided here without
    // walking the ranges.
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (i > 0 && c >= u'0' && c <= u'9')) continue;
    if (c >= 0xD800 && c <= 0xDB7F && i + 1 < length && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      ++i;
      continue;
    }
    if (i == 0 ? !IsNameStart(c) : !IsNameChar(c)) return false;
  }
  return true;
}

[[noreturn]] void ThrowBadName(const MString& name) {
  throw MException(MString(),
                   MStringFormatter::Create(MString("Invalid XML name ({0}).")).AddArgument(name).GetResult(), 0);
}

// Names are checked before anything is written, so a refused tree leaves
// the stream (and a file being replaced) as it was.
void CheckNames(const MXMLItem& root) {
  std::vector<const MXMLItem*> pending{&root};
  while (!pending.empty()) {
    const MXMLItem* item = pending.back();
    pending.pop_back();
    if (item->name.GetLength() == 0) throw MException(MString(), MString("XML entity cannot have empty name."), 0);
    if (!IsXMLName(item->name)) ThrowBadName(item->name);
    for (int32_t i = 0; i < item->GetAttributeCount(); ++i) {
      const MString& attributeName = item->GetAttributeAt(i).name;
      if (!IsXMLName(attributeName)) ThrowBadName(attributeName);
    }
    for (int32_t i = item->GetSubItemCount() - 1; i >= 0; --i) pending.push_back(item->GetSubItemAt(i));
  }
}

class Writer {
 public:
  Writer(const MEncoding::Codec* codec, MEncoding::CodecBuffer& out, bool compact)
      : codec_(codec), out_(out), compact_(compact) {
    // A line is written once it holds 4096 units; it rarely grows beyond.
    line_.reserve(8192);
  }

  void WriteDocument(const MXMLItem& root) {
    struct Frame {
      const MXMLItem* item;
      int32_t depth;
      int32_t next;  // index of the subitem to write next
    };
    std::vector<Frame> stack;
    if (WriteStart(root, 0)) stack.push_back({&root, 0, 0});
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.next < frame.item->GetSubItemCount()) {
        const MXMLItem* child = frame.item->GetSubItemAt(frame.next++);
        const int32_t depth = compact_ ? frame.depth + 1 : std::min(frame.depth + 1, kMaxIndent);
        if (WriteStart(*child, depth)) stack.push_back({child, depth, 0});
        continue;
      }
      WriteEnd(*frame.item, frame.depth);
      stack.pop_back();
    }
    Flush();
  }

 private:
  // Writes the start tag; false when the element was written whole as a
  // self-closing tag.
  bool WriteStart(const MXMLItem& item, int32_t depth) {
    if (!compact_) line_.append(size_t(depth), u'\t');
    line_.push_back(u'<');
    AppendText(line_, item.name);
    for (int32_t i = 0; i < item.GetAttributeCount(); ++i) {
      const MAttribute& a = item.GetAttributeAt(i);
      line_.push_back(u' ');
      AppendText(line_, a.name);
      line_ += u"=\"";
      AppendEncoded(line_, a.value);
      line_.push_back(u'"');
    }
    const bool empty = item.GetSubItemCount() == 0 && item.value.GetLength() == 0;
    if (empty) {
      line_ += u"/>";
      if (!compact_ || depth <= 1) EndLine();
      return false;
    }
    line_.push_back(u'>');
    if (compact_) {
      AppendEncoded(line_, item.value);
      return true;
    }
    EndLine();
    if (item.value.GetLength() > 0) WriteWrapped(item.value, depth + 1);
    return true;
  }

  void WriteEnd(const MXMLItem& item, int32_t depth) {
    if (!compact_) line_.append(size_t(depth), u'\t');
    line_ += u"</";
    AppendText(line_, item.name);
    line_.push_back(u'>');
    if (!compact_ || depth <= 1) EndLine();
  }

  // Pieces of at least 60 characters, each broken at the first space from
  // the 60th character on; that space is dropped.
  void WriteWrapped(const MString& text, int32_t tabs) {
    std::u16string encoded;
    AppendEncoded(encoded, text);
    size_t start = 0;
    while (start < encoded.size()) {
      size_t end = encoded.size();
      if (start + kWrapColumn < encoded.size()) {
        const size_t space = encoded.find(u' ', start + kWrapColumn);
        if (space != std::u16string::npos) end = space;
      }
      line_.append(size_t(tabs), u'\t');
      line_.append(encoded, start, end - start);
      EndLine();
      start = end + 1;
    }
  }

  void EndLine() {
    line_.push_back(u'\n');
    if (line_.size() >= 4096) Flush();
  }

  void Flush() {
    if (line_.empty()) return;
    codec_->WriteUnits(out_, line_.data(), line_.size());
    line_.clear();
  }

  const MEncoding::Codec* codec_;
  MEncoding::CodecBuffer& out_;
  bool compact_;
  std::u16string line_;
};

}  // namespace

MString EncodeXMLEntities(const MString& text) {
  std::u16string out;
  AppendEncoded(out, text);
  return FromU16(out);
}

void MXMLItem::Save(MStream& stream, bool compact, const MString& encoding) const {
  CheckNames(*this);
  const MEncoding::Codec* codec = MEncoding::GetCodec(encoding);
  codec->WriteHeader(stream);
  MEncoding::CodecBuffer out(codec, &stream, 1024);
  try {
    MString declaration("<?xml version=\"1.0\" encoding=\"");
    declaration.Append(encoding);
    declaration.Append(MString("\"?>"));
    codec->WriteTextLine(out, declaration);
    Writer(codec, out, compact).WriteDocument(*this);
    out.Close();
  } catch (...) {
    out.Reset();
    throw;
  }
}
