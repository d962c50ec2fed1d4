// MXMLItem::Save: the indented layout for files a user may open, the compact
// layout for everything that is compressed.

#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "streams/MEncoding.h"
#include "streams/MMemoryStream.h"
#include "streams/MStream.h"
#include "streams/xml/MMLParser.h"
#include "streams/xml/MXMLCompactASCII.h"
#include "streams/xml/MXMLItem.h"
#include "streams/xml/MXMLText.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // XML 1.0 carries no other C0 control, not even as a reference: a
    // document holding one is not well-formed, so it is written as U+FFFD.
    for (char16_t c = 1; c < 32; ++c) {
      if (c != u'\t' && replacement[c].empty()) replacement[c].push_back(0xFFFD);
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

template <class Out>
void AppendText(Out& out, const MString& text) {
  if (const char16_t* wide = text.GetWideText()) {
    out.append(wide, size_t(text.GetLength()));
    return;
  }
  ForEachUnit(text, [&](char16_t c) { out.push_back(c); });
}

template <class Out>
void AppendEncoded(Out& out, const MString& text) {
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

inline char16_t NameUnit(char16_t c) { return c; }
// 8-bit text widens by sign extension, as everywhere in the framework.
inline char16_t NameUnit(char c) { return char16_t(int16_t(int8_t(c))); }

// Whether a unit is an ASCII letter (setting bit 5 folds exactly A-Z onto
// a-z) or, after the first, a digit: the units names are nearly made of.
inline bool IsPlainNameUnit(char16_t c, bool first) {
  return uint32_t(c | 0x20) - u'a' < 26u || (!first && uint32_t(c) - u'0' < 10u);
}

#if defined(__SSE2__)
inline __m128i EightNameUnits(const char16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i EightNameUnits(const char* p) {
  const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  return _mm_unpacklo_epi8(bytes, _mm_cmpgt_epi8(_mm_setzero_si128(), bytes));
}

// How many units from `from` on are plain name units after the first,
// eight at a time: the rest is decided unit by unit.
template <class Unit>
size_t PlainNameRun(const Unit* text, size_t from, size_t length) {
  const __m128i zero = _mm_setzero_si128();
  size_t i = from;
  for (; i + 8 <= length; i += 8) {
    const __m128i c = EightNameUnits(text + i);
    const __m128i letter =
        _mm_subs_epu16(_mm_sub_epi16(_mm_or_si128(c, _mm_set1_epi16(0x20)), _mm_set1_epi16('a')), _mm_set1_epi16(25));
    const __m128i digit = _mm_subs_epu16(_mm_sub_epi16(c, _mm_set1_epi16('0')), _mm_set1_epi16(9));
    const __m128i plain = _mm_or_si128(_mm_cmpeq_epi16(letter, zero), _mm_cmpeq_epi16(digit, zero));
    if (_mm_movemask_epi8(plain) != 0xFFFF) break;
  }
  return i - from;
}
#endif

template <class Unit>
bool IsXMLName(const Unit* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
#if defined(__SSE2__)
    if (i > 0) {
      i += PlainNameRun(text, i, length);
      if (i == length) break;
    }
#endif
    const char16_t c = NameUnit(text[i]);
    if (IsPlainNameUnit(c, i == 0)) continue;
    if (c >= 0xD800 && c <= 0xDB7F && i + 1 < length && NameUnit(text[i + 1]) >= 0xDC00 &&
        NameUnit(text[i + 1]) <= 0xDFFF) {
      ++i;
      continue;
    }
    if (i == 0 ? !IsNameStart(c) : !IsNameChar(c)) return false;
  }
  return true;
}

bool IsXMLName(const MString& name) {
  const size_t length = size_t(name.GetLength());
  if (length == 0) return false;
  if (const char16_t* wide = name.GetWideText()) return IsXMLName(wide, length);
  const char* narrow = name.GetStaticText();
  return narrow != nullptr && IsXMLName(narrow, length);
}

[[noreturn]] void ThrowBadName(const MString& name) {
  throw MException(MString(),
                   MStringFormatter::Create(MString("Invalid XML name ({0}).")).AddArgument(name).GetResult(), 0);
}

// Names are checked before anything is written, so a refused tree leaves
// the stream (and a file being replaced) as it was.
void CheckNames(const MXMLItem& root, bool withRootName = true) {
  std::vector<const MXMLItem*> pending{&root};
  while (!pending.empty()) {
    const MXMLItem* item = pending.back();
    pending.pop_back();
    // An element written before had its names checked then.
    if (item != &root && item->GetWrittenForm() != nullptr) continue;
    if (item != &root || withRootName) {
      if (item->name.GetLength() == 0) throw MException(MString(), MString("XML entity cannot have empty name."), 0);
      if (!IsXMLName(item->name)) ThrowBadName(item->name);
    }
    for (int32_t i = 0; i < item->GetAttributeCount(); ++i) {
      const MString& attributeName = item->GetAttributeAt(i).name;
      if (!IsXMLName(attributeName)) ThrowBadName(attributeName);
    }
    for (int32_t i = item->GetSubItemCount() - 1; i >= 0; --i) pending.push_back(item->GetSubItemAt(i));
  }
}

// The units being written, handed to the codec whenever the buffer is
// full: a document of any size needs no block of its own size.
class UnitLine {
 public:
  UnitLine(const MEncoding::Codec* codec, MEncoding::CodecBuffer& out) : codec_(codec), out_(out) {}

  void push_back(char16_t unit) {
    if (size_ == kUnits) Spill();
    units_[size_++] = unit;
  }
  void append(size_t count, char16_t unit) {
    for (size_t i = 0; i < count; ++i) push_back(unit);
  }
  void append(const char16_t* units, size_t count) {
    while (count > 0) {
      if (size_ == kUnits) Spill();
      const size_t n = std::min(count, kUnits - size_);
      std::memcpy(units_ + size_, units, n * sizeof(char16_t));
      size_ += n;
      units += n;
      count -= n;
    }
  }
  UnitLine& operator+=(const char16_t* units) {
    append(units, std::char_traits<char16_t>::length(units));
    return *this;
  }
  UnitLine& operator+=(const std::u16string& units) {
    append(units.data(), units.size());
    return *this;
  }
  // Everything put so far goes to the codec.
  void Flush() {
    if (size_ > 0) codec_->WriteUnits(out_, units_, size_);
    size_ = 0;
  }

 private:
  static constexpr size_t kUnits = 4096;

  // A high surrogate at the end waits for its pair: the codec sees every
  // pair whole.
  void Spill() {
    const char16_t last = units_[size_ - 1];
    const bool held = last >= 0xD800 && last <= 0xDBFF;
    codec_->WriteUnits(out_, units_, held ? size_ - 1 : size_);
    size_ = 0;
    if (held) units_[size_++] = last;
  }

  const MEncoding::Codec* codec_;
  MEncoding::CodecBuffer& out_;
  char16_t units_[kUnits];
  size_t size_ = 0;
};

class Writer {
 public:
  Writer(const MEncoding::Codec* codec, MEncoding::CodecBuffer& out, bool compact)
      : codec_(codec), out_(out), compact_(compact), line_(codec, out) {}

  void WriteDocument(const MXMLItem& root) { WriteTree(root, root.name, 0); }

  // One element as a compact document writes it below its root, without
  // the line end that follows it there.
  void WriteElement(const MXMLItem& item, const MString& name) {
    openLastLine_ = &item;
    WriteTree(item, name, 1);
  }

 private:
  void WriteTree(const MXMLItem& root, const MString& rootName, int32_t rootDepth) {
    struct Frame {
      const MXMLItem* item;
      int32_t depth;
      int32_t next;  // index of the subitem to write next
    };
    std::vector<Frame> stack;
    if (WriteStart(root, rootName, rootDepth)) stack.push_back({&root, rootDepth, 0});
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.next < frame.item->GetSubItemCount()) {
        const MXMLItem* child = frame.item->GetSubItemAt(frame.next++);
        const int32_t depth = compact_ ? frame.depth + 1 : std::min(frame.depth + 1, kMaxIndent);
        if (WriteStart(*child, child->name, depth)) stack.push_back({child, depth, 0});
        continue;
      }
      WriteEnd(*frame.item, frame.item == &root ? rootName : frame.item->name, frame.depth);
      stack.pop_back();
    }
    Flush();
  }

  // The bytes of an element written before; true when there was one.
  bool WriteForm(const MXMLItem& item, int32_t depth) {
    const MXMLWrittenElement* form = item.GetWrittenForm();
    if (form == nullptr) return false;
    // Its layout is that of a compact document's elements below the root.
    if (!compact_ || depth < 1)
      throw MException(MString(), MString("A written element stands only below the root of a compact document."), 0);
    const std::vector<uint8_t>& bytes = form->GetBytes();
    if (form->GetCodec() == codec_) {
      Flush();
      out_.PutBytes(bytes.data(), int32_t(bytes.size()));
    } else {
      AppendText(line_, form->GetCodec()->Decode(bytes.data(), int32_t(bytes.size())));
    }
    if (depth <= 1) EndLine();
    return true;
  }

  // Writes the start tag; false when the element was written whole as a
  // self-closing tag.
  bool WriteStart(const MXMLItem& item, const MString& name, int32_t depth) {
    if (WriteForm(item, depth)) return false;
    if (!compact_) line_.append(size_t(depth), u'\t');
    line_.push_back(u'<');
    AppendText(line_, name);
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
      if ((!compact_ || depth <= 1) && &item != openLastLine_) EndLine();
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

  void WriteEnd(const MXMLItem& item, const MString& name, int32_t depth) {
    if (!compact_) line_.append(size_t(depth), u'\t');
    line_ += u"</";
    AppendText(line_, name);
    line_.push_back(u'>');
    if ((!compact_ || depth <= 1) && &item != openLastLine_) EndLine();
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
      line_.append(encoded.data() + start, end - start);
      EndLine();
      start = end + 1;
    }
  }

  void EndLine() { line_.push_back(u'\n'); }

  void Flush() { line_.Flush(); }

  const MEncoding::Codec* codec_;
  MEncoding::CodecBuffer& out_;
  bool compact_;
  UnitLine line_;
  const MXMLItem* openLastLine_ = nullptr;
};

// The compact layout in UTF-8 of a tree whose names and values are all
// ASCII, straight into bytes: each unit is its byte, and the names' check
// is a table's. Anything else (other units, names a table does not pass,
// written forms in another encoding) stops it, for the general writer to
// write or refuse.
struct AsciiTables {
  AsciiTables() {
    const EntityLookup& entities = Entities();
    for (int32_t c = 0; c < 128; ++c) {
      const std::u16string& r = entities.replacement[c];
      plain[c] = c != 0 && r.empty();
      if (r.size() == 1 && r[0] == 0xFFFD) {
        replacement[c] = "\xEF\xBF\xBD";  // its UTF-8 form
      } else {
        for (char16_t u : r) replacement[c].push_back(char(u));
      }
      nameStart[c] = c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      nameChar[c] = nameStart[c] || c == '-' || c == '.' || (c >= '0' && c <= '9');
    }
  }
  bool plain[128];
  bool nameStart[128];
  bool nameChar[128];
  std::string replacement[128];
};

const AsciiTables& Ascii() {
  static const AsciiTables tables;
  return tables;
}

class AsciiWriter {
 public:
  AsciiWriter(const MEncoding::Codec* codec, std::vector<uint8_t>& bytes)
      : codec_(codec), bytes_(bytes), tables_(Ascii()) {}

  bool WriteDocument(const MXMLItem& root, const MString& encoding) {
    Put("<?xml version=\"1.0\" encoding=\"");
    Value(encoding, false);
    Put("\"?>\n");
    struct Frame {
      const MXMLItem* item;
      int32_t depth;
      int32_t next;
    };
    std::vector<Frame> stack;
    bool open = false;
    if (ok_ && Start(root, 0, open) && open) stack.push_back({&root, 0, 0});
    while (ok_ && !stack.empty()) {
      Frame& frame = stack.back();
      if (frame.next < frame.item->GetSubItemCount()) {
        const MXMLItem* child = frame.item->GetSubItemAt(frame.next++);
        const int32_t depth = frame.depth + 1;
        if (Start(*child, depth, open) && open) stack.push_back({child, depth, 0});
        continue;
      }
      Put("</");
      Name(frame.item->name);
      Put('>');
      if (frame.depth <= 1) Put('\n');
      stack.pop_back();
    }
    Flush();
    return ok_;
  }

 private:
  // False when the tree is not one to write so.
  bool Start(const MXMLItem& item, int32_t depth, bool& open) {
    open = false;
    if (const MXMLWrittenElement* form = item.GetWrittenForm()) {
      if (depth < 1 || form->GetCodec() != codec_) return ok_ = false;
      const std::vector<uint8_t>& bytes = form->GetBytes();
      Flush();
      bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
      if (depth <= 1) Put('\n');
      return true;
    }
    Put('<');
    Name(item.name);
    for (int32_t i = 0; i < item.GetAttributeCount(); ++i) {
      const MAttribute& a = item.GetAttributeAt(i);
      Put(' ');
      Name(a.name);
      Put("=\"");
      Value(a.value, true);
      Put('"');
    }
    if (item.GetSubItemCount() == 0 && item.value.GetLength() == 0) {
      Put("/>");
      if (depth <= 1) Put('\n');
      return ok_;
    }
    Put('>');
    Value(item.value, true);
    open = true;
    return ok_;
  }

  // Room for n more bytes (n at most kBuffer), put in the buffer.
  uint8_t* Room(size_t n) {
    if (used_ + n > kBuffer) Flush();
    uint8_t* at = buffer_ + used_;
    used_ += n;
    return at;
  }
  void Flush() {
    bytes_.insert(bytes_.end(), buffer_, buffer_ + used_);
    used_ = 0;
  }
  void Put(char c) { *Room(1) = uint8_t(c); }
  void Put(const char* text) {
    const size_t n = std::strlen(text);
    std::memcpy(Room(n), text, n);
  }

  // Texts go in pieces that leave room in the buffer for an entity.
  template <class Unit>
  void PutName(const Unit* text, size_t length) {
    bool plain = length > 0;
    for (size_t from = 0; from < length; from += kPiece) {
      const size_t n = std::min(kPiece, length - from);
      uint8_t* out = Room(n);
      for (size_t i = 0; i < n; ++i) {
        const char16_t c = NameUnit(text[from + i]);
        plain = plain && c < 128 && (from + i == 0 ? tables_.nameStart[c] : tables_.nameChar[c]);
        out[i] = uint8_t(c);
      }
    }
    if (!plain) ok_ = false;
  }

  void Name(const MString& name) {
    const size_t length = size_t(name.GetLength());
    if (const char16_t* wide = name.GetWideText()) {
      PutName(wide, length);
    } else if (const char* narrow = name.GetStaticText()) {
      PutName(narrow, length);
    } else {
      ok_ = false;
    }
  }

  template <class Unit>
  void PutValue(const Unit* text, size_t length, bool encoded) {
    for (size_t from = 0; from < length; from += kPiece) {
      const size_t n = std::min(kPiece, length - from);
      uint8_t* out = Room(n);
      for (size_t i = 0; i < n; ++i) {
        const char16_t c = NameUnit(text[from + i]);
        if (c >= 128 || c == 0) {
          ok_ = false;
          return;
        }
        if (encoded && !tables_.plain[c]) {
          // The entity in the unit's place, the rest of the piece after it.
          used_ = size_t(out - buffer_);
          const std::string& r = tables_.replacement[c];
          std::memcpy(Room(r.size()), r.data(), r.size());
          out = Room(n - i - 1);
          continue;
        }
        *out++ = uint8_t(c);
      }
    }
  }

  void Value(const MString& text, bool encoded) {
    const size_t length = size_t(text.GetLength());
    if (length == 0) return;
    if (const char16_t* wide = text.GetWideText()) {
      PutValue(wide, length, encoded);
    } else if (const char* narrow = text.GetStaticText()) {
      PutValue(narrow, length, encoded);
    }
  }

  static constexpr size_t kBuffer = 4096;
  static constexpr size_t kPiece = 256;

  const MEncoding::Codec* codec_;
  std::vector<uint8_t>& bytes_;
  const AsciiTables& tables_;
  bool ok_ = true;
  size_t used_ = 0;
  uint8_t buffer_[kBuffer];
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
  uint8_t bytes[1024];
  MEncoding::CodecBuffer out(codec, &stream, bytes, int32_t(sizeof bytes));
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

bool SaveCompactASCII(const MXMLItem& item, const MString& encoding, std::vector<uint8_t>& bytes) {
  const size_t start = bytes.size();
  bool written = false;
  try {
    if (encoding.GetLength() > 0) {
      const MEncoding::Codec* codec = MEncoding::GetCodec(encoding);
      written =
          codec == MEncoding::GetCodec(MString("utf-8")) && AsciiWriter(codec, bytes).WriteDocument(item, encoding);
    }
  } catch (const MException&) {
    written = false;
  }
  if (!written) bytes.resize(start);
  return written;
}

MXMLWrittenElement::MXMLWrittenElement(const MXMLItem& source, const MString& name, const MString& encoding)
    : codec_(MEncoding::GetCodec(encoding)), name_(name) {
  // Its name is in its bytes already.
  if (source.GetWrittenForm() != nullptr)
    throw MException(MString(), MString("A written element cannot be written again under another name."), 0);
  if (name.GetLength() == 0) throw MException(MString(), MString("XML entity cannot have empty name."), 0);
  if (!IsXMLName(name)) ThrowBadName(name);
  CheckNames(source, false);
  MMemoryStream stream;
  {
    uint8_t bytes[1024];
    MEncoding::CodecBuffer out(codec_, &stream, bytes, int32_t(sizeof bytes));
    Writer(codec_, out, true).WriteElement(source, name);
    out.Close();
  }
  const size_t size = size_t(stream.GetSize());
  stream.Seek(0, MStream::kFromBeginning);
  const uint8_t* data = stream.GetCurrentData();
  bytes_.assign(data, data + size);
  plainLine_ = std::all_of(bytes_.begin(), bytes_.end(), [](uint8_t b) { return b == 9 || (b >= 32 && b < 128); });
}
