// MXMLItem::Load: the tokenizer's callbacks build the tree.

#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "streams/MEncoding.h"
#include "streams/MStream.h"
#include "streams/xml/MMLParser.h"
#include "streams/xml/MXMLItem.h"
#include "streams/xml/MXMLText.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Documents nest no deeper than this; a deeper one is refused as malformed.
constexpr int32_t kMaxDepth = 256;

// Passes reads through and keeps the first failure. The codec's line reading
// takes a failing read for the end of the data; the reader reports the
// failure itself when the document then turns out incomplete. After a short
// read the data has ended and the inner stream is not asked again (a zlib
// stream would report that read as damaged data).
class FailureKeepingStream : public MStream {
 public:
  explicit FailureKeepingStream(MStream& inner) : inner_(inner) {}

  int32_t Read(uint8_t* buffer, int32_t count) override {
    if (ended_ || count <= 0) return 0;
    try {
      const int32_t got = inner_.Read(buffer, count);
      if (got < count) ended_ = true;
      return got;
    } catch (const MException& e) {
      ended_ = true;
      failure_ = e;
      throw;
    }
  }
  bool IsEnd() override { return ended_ || inner_.IsEnd(); }

  const std::optional<MException>& Failure() const { return failure_; }

 private:
  MStream& inner_;
  std::optional<MException> failure_;
  bool ended_ = false;
};

class StreamLineSource : public MMLParserInput::Source {
 public:
  explicit StreamLineSource(MStream& stream)
      : reader_(MEncoding::GetCodec(MString("utf-8")), &stream, buffer_, int32_t(sizeof(buffer_))) {
    reader_.lineLimit = MMLParserInput::kLinePieceUnits;
    reader_.codec->ReadHeader(stream);
  }
  // Over a whole UTF-8 text in memory, read where it lies; elements known
  // to the parser at the start of its lines are passed over in their bytes.
  StreamLineSource(const uint8_t* text, int32_t size, CorlithInternals::MXMLParser* parser)
      : reader_(&MEncoding::GetUTF8Codec(), nullptr, const_cast<uint8_t*>(text), size), parser_(parser) {
    reader_.lineLimit = MMLParserInput::kLinePieceUnits;
    reader_.fill = reader_.capacity;
  }

  bool ReadLine(MString& line) override { return reader_.codec->ReadText(reader_, line); }
  bool ReadUnits(std::u16string& units) override { return reader_.codec->ReadUnits(reader_, units); }
  bool ReadUnitsBetweenTags(std::u16string& units) override;
  void SetEncoding(const MString& name) override { reader_.codec = MEncoding::GetCodec(name); }
  bool LineContinues() const override { return reader_.lineCut; }

 private:
  uint8_t buffer_[1024];
  MEncoding::CodecBuffer reader_;
  CorlithInternals::MXMLParser* parser_ = nullptr;
};

}  // namespace

namespace CorlithInternals {

class MXMLParser : public MMLParser<> {
 public:
  MXMLParser(MXMLItem* root, const MXMLItem* writtenBefore) : root_(root), writtenBefore_(writtenBefore) {
    if (writtenBefore != nullptr) CollectKnown(*writtenBefore, &MEncoding::GetUTF8Codec());
  }

  // Where the tree written before held them: below elements of the same
  // names up to the root. A form longer than the units at hand asks for
  // as many as the longest form has.
  int32_t KnownElement(const char16_t* text, int32_t length) override {
    if (known_.empty() || current_ == nullptr) return 0;
    size_t longer = 0;
    for (const MXMLItem* item : known_) {
      const std::vector<uint8_t>& bytes = item->writtenForm_->GetBytes();
      // The name's first unit and the form's last tell most forms apart
      // before their places are compared.
      const size_t n = bytes.size();
      if (n > size_t(length)) {
        longer = std::max(longer, n);
        continue;
      }
      if (n == 0 || (n > 1 && text[1] != bytes[1]) || text[n - 1] != bytes[n - 1]) continue;
      if (!InPlaceOf(item->parent_) || !SameASCII(text, length, bytes)) continue;
      auto* element = new MXMLItem(current_, item->writtenForm_->GetName());
      element->writtenForm_ = item->writtenForm_;
      return int32_t(bytes.size());
    }
    return -int32_t(longer);
  }

  bool Element(const MString& name, MXMLAttributeList& attributes, bool closing) override {
    if (closing) {
      if (!current_ || !MXMLText::EqualNoCase(name, current_->name))
        MXMLText::ThrowInvalidContents("Invalid closing element name.");
      --depth_;
      if (current_ == root_) {
        current_ = nullptr;
        closed_ = true;
        return true;
      }
      current_ = current_->parent_;
      return false;
    }
    MXMLItem* element;
    if (!current_) {
      root_->name = name;
      element = root_;
    } else {
      if (depth_ >= kMaxDepth)
        MXMLText::ThrowInvalidContents("Elements are nested deeper than {0} levels.", MString::FromInteger(kMaxDepth));
      element = new MXMLItem(current_, name);
    }
    ++depth_;
    // They arrive in name order, so the element's list stays sorted.
    if (element->attributes_.IsEmpty()) {
      element->attributes_ = std::move(attributes);
    } else {
      for (int32_t i = 0; i < attributes.GetCount(); ++i) element->attributes_.Add(attributes.GetAt(i));
      attributes.Clear(true);
    }
    current_ = element;
    return false;
  }

  bool Text(const MString& text) override {
    // Most runs between tags are blanks only: they are dropped unseen.
    const int32_t length = text.GetLength();
    int32_t first = 0;
    while (first < length && text[first] <= u' ') ++first;
    if (first == length) return false;
    MString trimmed = text;
    TrimBlanks(trimmed);
    if (!current_) throw MException(MString(), MString("Text outside of any element."), 0);
    if (current_->value.GetLength() == 0) {
      current_->value = trimmed;
    } else {
      current_->value.Append(MString(" "));
      current_->value.Append(trimmed);
    }
    return false;
  }

  // KnownElement over the bytes of a UTF-8 line that begins between tags:
  // the bytes it takes (0 when it knows none there). Only forms whose bytes
  // are their units are compared, as KnownElement compares them.
  int32_t KnownBytes(const uint8_t* bytes, size_t available) {
    if (known_.empty() || current_ != root_) return 0;
    for (const MXMLItem* item : known_) {
      if (item->parent_ != writtenBefore_) continue;
      const std::vector<uint8_t>& form = item->writtenForm_->GetBytes();
      const size_t n = form.size();
      if (n == 0 || n > available || !item->writtenForm_->IsPlainLine()) continue;
      // Forms of one kind differ early, in their names' numbers.
      uint64_t head = 0;
      uint64_t formHead = 0;
      if (n >= sizeof(head)) {
        std::memcpy(&head, bytes, sizeof(head));
        std::memcpy(&formHead, form.data(), sizeof(formHead));
      }
      if (head != formHead || bytes[0] != form[0] || bytes[n - 1] != form[n - 1] ||
          std::memcmp(bytes, form.data(), n) != 0)
        continue;
      auto* element = new MXMLItem(current_, item->writtenForm_->GetName());
      element->writtenForm_ = item->writtenForm_;
      return int32_t(n);
    }
    return 0;
  }

  bool Closed() const { return closed_; }
  MXMLItem* Open() const { return current_; }

 private:
  void CollectKnown(const MXMLItem& item, const MEncoding::Codec* utf8) {
    for (int32_t i = 0; i < item.GetSubItemCount(); ++i) {
      const MXMLItem* sub = item.GetSubItemAt(i);
      if (sub->writtenForm_ == nullptr)
        CollectKnown(*sub, utf8);
      else if (sub->writtenForm_->GetCodec() == utf8)
        known_.push_back(sub);
    }
  }

  // Whether the element being read stands where `before` stood in the tree
  // written before: the same names (unit for unit) up to the roots.
  bool InPlaceOf(const MXMLItem* before) const {
    const MXMLItem* at = current_;
    for (; before != writtenBefore_; before = before->parent_, at = at->parent_)
      if (at == root_ || at == nullptr || before == nullptr || !(at->name == before->name)) return false;
    return at == root_;
  }

  // Whether the units begin with the bytes, all of them ASCII: a form
  // with other characters is read as any element is.
  static bool SameASCII(const char16_t* text, int32_t length, const std::vector<uint8_t>& bytes) {
    const size_t n = bytes.size();
    if (n == 0 || n > size_t(length)) return false;
    const uint8_t* b = bytes.data();
    // Most forms differ from the element at hand in their first units.
    if (text[0] != b[0] || text[n - 1] != b[n - 1]) return false;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    auto same16 = [&](size_t at, __m128i v) {
      const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
      const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 8));
      return _mm_and_si128(_mm_cmpeq_epi16(_mm_unpacklo_epi8(v, zero), low),
                           _mm_cmpeq_epi16(_mm_unpackhi_epi8(v, zero), high));
    };
    // Forms run long: 32 units at a step first.
    for (; i + 32 <= n; i += 32) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 16));
      if (_mm_movemask_epi8(_mm_and_si128(same16(i, v), same16(i + 16, w))) != 0xFFFF ||
          _mm_movemask_epi8(_mm_or_si128(v, w)) != 0)
        return false;
    }
    for (; i + 16 <= n; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
      // The sign bits of the bytes: 0x80 and above.
      if (_mm_movemask_epi8(same16(i, v)) != 0xFFFF || _mm_movemask_epi8(v) != 0) return false;
    }
#endif
    for (; i < n; ++i)
      if (text[i] != b[i] || b[i] >= 0x80) return false;
    return true;
  }

  MXMLItem* root_;
  const MXMLItem* writtenBefore_;
  std::vector<const MXMLItem*> known_;
  MXMLItem* current_ = nullptr;
  int32_t depth_ = 0;
  bool closed_ = false;
};

}  // namespace CorlithInternals

namespace {

bool StreamLineSource::ReadUnitsBetweenTags(std::u16string& units) {
  if (parser_ != nullptr && reader_.codec == &MEncoding::GetUTF8Codec() && reader_.readPosition < reader_.fill)
    reader_.readPosition +=
        parser_->KnownBytes(reader_.data + reader_.readPosition, size_t(reader_.fill - reader_.readPosition));
  return ReadUnits(units);
}

}  // namespace

bool MXMLItem::LoadText(const uint8_t* text, size_t size, const MXMLItem* writtenBefore) {
  if (size > size_t(INT32_MAX)) throw MException(MString(), MString("The XML text is too large."), 0);
  if (writtenBefore != nullptr && Contains(writtenBefore)) writtenBefore = nullptr;
  CorlithInternals::MXMLParser parser(this, writtenBefore);
  StreamLineSource source(text, int32_t(size), &parser);
  MMLParserInput input(&source);
  ClearContent();
  name.Clear();
  const bool found = parser.Parse(input);
  if (parser.Closed()) return true;
  if (!found) return false;
  if (name.GetLength() == 0) throw MException(MString(), MString("The XML does not contain any elements."), 0);
  MXMLText::ThrowInvalidContents("Document ends inside element ({0}).", parser.Open()->name);
}

bool MXMLItem::Load(MStream& stream, const MXMLItem* writtenBefore) {
  FailureKeepingStream keeping(stream);
  // The old content goes before the new is read.
  if (writtenBefore != nullptr && Contains(writtenBefore)) writtenBefore = nullptr;
  CorlithInternals::MXMLParser parser(this, writtenBefore);
  bool found;
  try {
    // The reader's buffers are had before the old content goes: the blocks
    // it leaves then serve the new tree's small ones.
    StreamLineSource source(keeping);
    MMLParserInput input(&source);
    ClearContent();
    name.Clear();
    found = parser.Parse(input);
  } catch (const MException&) {
    // A damaged or unreadable source usually shows up as a syntax error in
    // what was read of it; the stream's own failure says what happened.
    if (keeping.Failure()) throw *keeping.Failure();
    throw;
  }
  if (parser.Closed()) return true;
  if (keeping.Failure()) throw *keeping.Failure();
  if (!found) return false;
  if (name.GetLength() == 0) throw MException(MString(), MString("The XML does not contain any elements."), 0);
  // A document cut short must not pass for a complete one: its owner would
  // take the missing settings for defaults.
  MXMLText::ThrowInvalidContents("Document ends inside element ({0}).", parser.Open()->name);
}
