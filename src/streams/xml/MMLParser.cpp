#include "streams/xml/MMLParser.h"

#include "foundation/MException.h"
#include "streams/xml/MXMLText.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

using MXMLText::FoldCase;
using MXMLText::FromU16;
using MXMLText::ThrowInvalidContents;
using MXMLText::ToU16;

// A carriage return is written as an entity too, so that it survives the
// line reader, which drops raw carriage returns.
const MXMLEntity MXMLEntityTable[] = {
    {u'&', "amp"}, {u'<', "lt"}, {u'>', "gt"}, {u'\'', "apos"}, {u'"', "quot"}, {u'\n', "#10"}, {u'\r', "#13"},
};
const int32_t MXMLEntityCount = int32_t(sizeof(MXMLEntityTable) / sizeof(MXMLEntityTable[0]));

namespace {

using MMLCharacterClass::ClassOf;
using MMLCharacterClass::IsBlank;
using MMLCharacterClass::IsSpecial;
using MMLCharacterClass::kOrdinary;

[[noreturn]] void ThrowNoEndingDelimiter() { ThrowInvalidContents("No ending delimiter found."); }

// Decodes the entities of the units into out (which may be the units
// themselves: the text only shrinks); returns the units written.
int32_t DecodeUnits(const char16_t* in, int32_t size, char16_t* out) {
  int32_t written = 0;
  int32_t i = 0;
  while (i < size) {
    const char16_t c = in[i];
    if (c != u'&') {
      out[written++] = c;
      ++i;
      continue;
    }
    bool matched = false;
    for (int32_t e = 0; e < MXMLEntityCount && !matched; ++e) {
      const char* name = MXMLEntityTable[e].name;
      int32_t n = 0;
      while (name[n] && i + 1 + n < size && FoldCase(in[i + 1 + n]) == FoldCase(char16_t(name[n]))) ++n;
      if (name[n] != 0) continue;
      // The character after the name (the semicolon of well-formed text) goes
      // with it, whatever it is.
      out[written++] = MXMLEntityTable[e].character;
      i += 1 + n + 1;
      matched = true;
    }
    if (!matched) {
      out[written++] = c;
      ++i;
    }
  }
  return written;
}

bool ContainsAmpersand(const char16_t* text, int32_t length) {
  for (int32_t i = 0; i < length; ++i)
    if (text[i] == u'&') return true;
  return false;
}

}  // namespace

bool MMLParserInput::Source::ReadUnits(std::u16string& units) {
  MString line;
  if (!ReadLine(line)) return false;
  // Into the room the buffer has: it is kept from parse to parse.
  const int32_t length = line.GetLength();
  if (const char16_t* wide = line.GetWideText()) {
    units.assign(wide, size_t(length));
  } else {
    // 8-bit text widens by sign extension, as everywhere in the framework.
    const char* narrow = line.GetStaticText();
    units.resize(size_t(length));
    for (int32_t i = 0; i < length; ++i) units[size_t(i)] = char16_t(int16_t(int8_t(narrow[i])));
  }
  return true;
}

namespace {

// The line buffer of the last parse, kept for the next one. A parse that
// had to get a buffer of that size would first have the allocator merge
// every small block freed since its last large request, which costs more
// than the parse itself; with a buffer at hand the new tree's small blocks
// come straight from those freed before.
class KeptLine {
 public:
  ~KeptLine() { delete line_.exchange(nullptr); }
  std::unique_ptr<std::u16string> Take() {
    std::unique_ptr<std::u16string> line(line_.exchange(nullptr));
    if (!line) {
      line = std::make_unique<std::u16string>();
      line->reserve(kRoom);
    }
    return line;
  }
  void Give(std::unique_ptr<std::u16string> line) {
    if (line->capacity() > kMostKept) return;
    delete line_.exchange(line.release());
  }

 private:
  // Room for the lines of a compact settings document (an element to a
  // line) from the start; much longer lines are not kept.
  static constexpr size_t kRoom = 8192;
  static constexpr size_t kMostKept = size_t{1} << 16;
  std::atomic<std::u16string*> line_{nullptr};
};

KeptLine keptLine;

}  // namespace

MMLParserInput::MMLParserInput(Source* source) : source_(source), line_(keptLine.Take()) {}

MMLParserInput::~MMLParserInput() {
  if (line_) keptLine.Give(std::move(line_));
  for (int32_t i = 0; i < internedCount_; ++i) Entries()[i].~Interned();
}

// A copy of the text, so that its end is a zero unit whatever form the
// string has (the token scan stops there).
MMLParserInput::MMLParserInput(const MString& text) : units_(ToU16(text)) {
  chars_ = units_.c_str();
  length_ = int32_t(units_.size());
  hadChunk_ = true;
}

// A line ends in a blank (its terminating zero), so moving on from one line
// to the next is reported as crossing a blank.
bool MMLParserInput::NextLine(bool* crossed) {
  while (position_ >= length_) {
    if (crossed && hadChunk_ && !continues_) *crossed = true;
    if (end_ || !ReadChunk()) return false;
  }
  return true;
}

bool MMLParserInput::ReadChunk() {
  // Only a line's start lies between tags for sure.
  const bool lineStart = !continues_;
  if (!source_ || !(betweenTags_ && lineStart ? source_->ReadUnitsBetweenTags(*line_) : source_->ReadUnits(*line_))) {
    end_ = true;
    continues_ = false;
    return false;
  }
  continues_ = source_->LineContinues();
  chars_ = line_->c_str();
  length_ = int32_t(line_->size());
  position_ = 0;
  hadChunk_ = true;
  return true;
}

void MMLParserInput::ThrowTooLong() {
  ThrowInvalidContents("A name or value is longer than {0} characters.", MString::FromInteger(kMaxTokenUnits));
}

void MMLParserInput::SkipBlankRun() {
  for (;;) {
    while (position_ < length_ && IsBlank(chars_[position_])) ++position_;
    if (position_ < length_ || !NextLine(nullptr)) return;
  }
}

char16_t MMLParserInput::NextNonBlank() {
  SkipBlanks();
  if (!Available()) return 0;
  return chars_[position_++];
}

// Inlined into the parse loop too, where it reads every name.
[[gnu::always_inline]] inline MMLParserInput::Span MMLParserInput::ReadToken() {
  SkipBlanks();
  if (!Available()) return {};
  const int32_t start = position_;
  if (IsSpecial(chars_[start])) return {chars_ + start, 1};
  const char16_t* line = chars_;
  const int32_t length = length_;
  // The line ends in a zero unit, a blank: the token cannot run past it.
  int32_t end = start + 1;
  while (ClassOf(line[end]) == kOrdinary) ++end;
  // A piece of a longer line may end inside the token.
  if (end == length && continues_) [[unlikely]]
    return ReadTokenOverPieces(start);
  position_ = end < length && IsBlank(line[end]) ? end + 1 : end;
  return {line + start, end - start};
}

__attribute__((noinline)) MMLParserInput::Span MMLParserInput::ReadTokenOverPieces(int32_t start) {
  std::u16string& joined = joined_;
  joined.assign(chars_ + start, chars_ + length_);
  position_ = length_;
  while (continues_) {
    if (int64_t(joined.size()) > kMaxTokenUnits) ThrowTooLong();
    if (!ReadChunk()) break;
    int32_t end = 0;
    while (ClassOf(chars_[end]) == kOrdinary) ++end;
    joined.append(chars_, size_t(end));
    position_ = end;
    if (end < length_) {
      if (IsBlank(chars_[end])) ++position_;
      break;
    }
  }
  if (int64_t(joined.size()) > kMaxTokenUnits) ThrowTooLong();
  return {joined.data(), int32_t(joined.size())};
}

int32_t MMLParserInput::ExtendPiece(int32_t wanted) {
  std::u16string& line = *line_;
  line.erase(0, size_t(position_ - 1));
  position_ = 1;
  while (continues_ && int32_t(line.size()) < wanted) {
    if (!source_->ReadUnits(piece_)) {
      continues_ = false;
      break;
    }
    continues_ = source_->LineContinues();
    line.append(piece_);
  }
  chars_ = line.c_str();
  length_ = int32_t(line.size());
  return length_;
}

void MMLParserInput::ReadTextUntil(char16_t terminator, std::u16string& out) {
  out.clear();
  bool pendingSpace = false;
  for (;;) {
    bool crossed = false;
    const bool more = Available(&crossed);
    if (crossed) pendingSpace = true;
    if (!more) return;  // blanks after the last word are dropped at the end
    const char16_t* line = chars_;
    const int32_t length = length_;
    int32_t i = position_;
    while (i < length) {
      const char16_t c = line[i++];
      if (c == terminator) {
        if (pendingSpace) out.push_back(u' ');
        position_ = i;
        return;
      }
      if (IsBlank(c)) {
        pendingSpace = true;
        continue;
      }
      if (pendingSpace) out.push_back(u' ');
      pendingSpace = false;
      const int32_t word = i - 1;
      while (i < length && !IsBlank(line[i]) && line[i] != terminator) ++i;
      out.append(line + word, size_t(i - word));
    }
    position_ = length;
  }
}

MMLParserInput::Span MMLParserInput::ReadQuotedOverLines(char16_t terminator, bool collapse) {
  if (!Available()) return {};
  // A value that starts on the next line mostly ends there.
  if (Span value; !collapse && QuotedOnLine(terminator, value)) return value;
  std::u16string& out = scratch_;
  out.clear();
  bool pendingSpace = false;
  for (;;) {
    bool crossed = false;
    const bool more = Available(&crossed);
    if (crossed && collapse) pendingSpace = true;
    if (!more) ThrowNoEndingDelimiter();
    const char16_t c = chars_[position_++];
    if (c == terminator) {
      if (pendingSpace) out.push_back(u' ');
      return {out.data(), int32_t(out.size())};
    }
    if (collapse && IsBlank(c)) {
      pendingSpace = true;
      continue;
    }
    if (pendingSpace) out.push_back(u' ');
    pendingSpace = false;
    out.push_back(c);
    if (int64_t(out.size()) > kMaxTokenUnits) ThrowTooLong();
  }
}

// The sequences looked for ("-->", "]]>") hold no letters and no blanks, so
// they lie within a word; a word ends at a blank or at its line's end, not
// at the end of a piece of a longer line.
void MMLParserInput::ReadUntilSequence(const char16_t* sequence, int32_t length, std::u16string* out) {
  if (out) out->clear();
  if (!Available()) return;
  constexpr int32_t kLongest = 4;
  length = std::clamp(length, int32_t{1}, kLongest);
  char16_t recent[kLongest];  // the word's last units, up to the sequence's length
  int32_t held = 0;
  bool inWord = false;
  bool first = true;
  for (;;) {
    bool crossed = false;
    if (!Available(&crossed)) ThrowNoEndingDelimiter();
    if (crossed) inWord = false;
    const char16_t c = chars_[position_++];
    if (IsBlank(c)) {
      inWord = false;
      continue;
    }
    if (!inWord) {
      inWord = true;
      held = 0;
      if (out) {
        if (!first) out->push_back(u' ');
        first = false;
      }
    }
    if (held == length) {
      std::copy(recent + 1, recent + length, recent);
      --held;
    }
    recent[held++] = c;
    if (held == length && std::equal(recent, recent + length, sequence)) {
      // The sequence's other units went out before it was whole.
      if (out) out->resize(out->size() - size_t(length - 1));
      return;
    }
    if (out) out->push_back(c);
  }
}

namespace {

// The first and the last four units (all of them, packed, in a shorter
// text): with the length they tell texts of up to eight units apart, and
// mixed they are the hash.
struct UnitKey {
  uint64_t head = 0;
  uint64_t tail = 0;
  uint32_t hash = 0;
};

inline UnitKey KeyOf(const char16_t* text, int32_t length) {
  UnitKey key;
  if (length >= 4) {
    std::memcpy(&key.head, text, sizeof(key.head));
    std::memcpy(&key.tail, text + length - 4, sizeof(key.tail));
  } else {
    for (int32_t i = 0; i < length; ++i) key.head = key.head << 16 | text[i];
  }
  const uint64_t h = ((key.head * 0x9E3779B97F4A7C15ull) ^ (key.tail * 0xC2B2AE3D27D4EB4Full) ^ uint64_t(length)) *
                     0xD6E8FEB86659FD93ull;
  key.hash = uint32_t(h >> 32);
  return key;
}

// The units between the first and the last four, four at a time.
inline bool SameMiddle(const char16_t* a, const char16_t* b, int32_t length) {
  int32_t i = 4;
  for (; i + 4 <= length - 4; i += 4) {
    uint64_t x;
    uint64_t y;
    std::memcpy(&x, a + i, sizeof(x));
    std::memcpy(&y, b + i, sizeof(y));
    if (x != y) return false;
  }
  for (; i < length - 4; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

// In the parse's loop itself: called for every name and value, a call
// costs a good part of a lookup that finds its string.
[[gnu::always_inline]] inline MString MMLParserInput::MakeString(const char16_t* text, int32_t length) {
  if (length <= 0) return MString();
  if (length > kMaxInternedLength) return MString(text, length);
  const UnitKey key = KeyOf(text, length);
  for (uint32_t slot = key.hash >> (32 - kInternBits);; slot = (slot + 1) & (kInternSlots - 1)) {
    const uint16_t index = slots_[slot];
    if (index == 0) return AddInterned(slot, text, length, key.head, key.tail);
    const Interned& entry = Entries()[index - 1];
    if (entry.head == key.head && entry.tail == key.tail && entry.length == length &&
        (length <= 8 || SameMiddle(entry.text.GetWideText(), text, length)))
      return entry.text;
  }
}

// Kept apart from the lookup, which most calls end in.
__attribute__((noinline)) MString MMLParserInput::AddInterned(uint32_t slot, const char16_t* text, int32_t length,
                                                              uint64_t head, uint64_t tail) {
  MString made(text, length);
  // A string that got no block is not kept (it is empty, not the text).
  if (made.GetLength() != length || internedCount_ >= kMaxInterned) return made;
  ::new (static_cast<void*>(Entries() + internedCount_)) Interned{made, head, tail, length};
  slots_[slot] = uint16_t(++internedCount_);
  return made;
}

MString MMLParserInput::MakeDecoded(Span span) {
  if (!span.ampersand || !ContainsAmpersand(span.text, span.length)) return MakeString(span.text, span.length);
  decoded_.resize(size_t(span.length));
  const int32_t length = DecodeUnits(span.text, span.length, decoded_.data());
  return MakeString(decoded_.data(), length);
}

template <class TAttribute, class TAttributeList>
MString MMLParser<TAttribute, TAttributeList>::DecodeEntities(const MString& text) {
  if (text.Find(u'&') < 0) return text;
  std::u16string units = ToU16(text);
  const int32_t length = DecodeUnits(units.data(), int32_t(units.size()), units.data());
  return FromU16(units.data(), size_t(length));
}

// A form longer than the piece at hand: apart from the parse's loop, which
// seldom comes here.
template <class TAttribute, class TAttributeList>
__attribute__((noinline)) bool MMLParser<TAttribute, TAttributeList>::TakeKnownElement(MMLParserInput& input,
                                                                                       int32_t known) {
  if (!input.continues_) return false;
  const int32_t rest = input.ExtendPiece(-known);
  known = KnownElement(input.chars_ + input.position_ - 1, rest);
  if (known <= 0 || known > rest) return false;
  input.position_ += known - 1;
  return true;
}

template <class TAttribute, class TAttributeList>
bool MMLParser<TAttribute, TAttributeList>::Parse(MMLParserInput& input) {
  using Span = MMLParserInput::Span;
  static constexpr char16_t kCommentEnd[] = u"-->";
  static constexpr char16_t kCDataEnd[] = u"]]>";
  auto compare = [](const TAttribute* a, const TAttribute* b) {
    return MXMLText::CompareNamesQuickly(a->name, b->name);
  };
  // Attributes are gathered in written order and put in name order once the
  // tag ends: a repeated name goes before the earlier one, as an insertion
  // before the first name not below it would place it.
  // The attributes of the tag being read; its room stays for the next tag,
  // and the tag's list is made at once at the tag's end.
  std::vector<std::unique_ptr<TAttribute>> gathered;
  auto moveToList = [&](TAttributeList & attributes) __attribute__((always_inline)) {
    auto* begin = gathered.data();
    auto* end = begin + gathered.size();
    using Held = std::unique_ptr<TAttribute>;
    // Documents this system writes have their names in order already.
    if (std::adjacent_find(begin, end, [&](const Held& a, const Held& b) { return compare(a.get(), b.get()) >= 0; }) !=
        end) {
      std::stable_sort(begin, end, [&](const Held& a, const Held& b) { return compare(a.get(), b.get()) < 0; });
      // Within one name the later attribute comes first.
      for (auto* i = begin; i != end;) {
        auto* j = i + 1;
        while (j != end && compare(i->get(), j->get()) == 0) ++j;
        std::reverse(i, j);
        i = j;
      }
    }
    if (gathered.empty()) return;
    attributes.GetList().Reserve(attributes.GetCount() + int32_t(gathered.size()));
    for (auto& a : gathered) attributes.Add(a.release());
    gathered.clear();
  };

  std::u16string& text = input.scratch_;
  int32_t constructs = 0;
  for (;;) {
    input.betweenTags_ = true;
    input.ReadTextUntil(u'<', text);
    input.betweenTags_ = false;
    if (!text.empty()) {
      // Between the tags of a document there is mostly a line end or nothing.
      const MString run = text.size() == 1 && text[0] == u' '
                              ? MString(" ")
                              : input.MakeDecoded(Span{text.data(), int32_t(text.size())});
      if (run.GetLength() > 0 && Text(run)) return constructs > 0;
    }
    if (input.IsEnd()) return constructs > 0;
    // The '<' was the line's last unit read.
    const int32_t rest = input.length_ - input.position_ + 1;
    const int32_t taken = KnownElement(input.chars_ + input.position_ - 1, rest);
    if ((taken > 0 && taken <= rest) || (taken < 0 && TakeKnownElement(input, taken))) {
      if (taken > 0) input.position_ += taken - 1;
      ++constructs;
      continue;
    }

    const char16_t c = input.NextSpecial();
    if (c == 0) {
      const Span token = input.ReadToken();
      if (token.length == 0) ThrowInvalidContents("No element name found.");
      const MString name = input.MakeString(token.text, token.length);

      bool closing = false;
      bool opened = false;  // a self-closing tag has reported its start
      TAttributeList attributes;
      gathered.clear();
      for (;;) {
        char16_t next = 0;
        if (!input.PeekNonBlank(next)) ThrowInvalidContents("Invalid character found where attribute expected.");
        if (IsSpecial(next)) {
          input.Skip();
          if (next == u'/') {
            if (input.NextSpecial() != u'>') ThrowInvalidContents("Invalid element finishing sequence.");
            moveToList(attributes);
            if (Element(name, attributes, false)) return true;
            opened = true;
            closing = true;
            break;
          }
          if (next == u'>') {
            closing = false;
            break;
          }
          ThrowInvalidContents("Special character found where attribute expected.");
        }
        const Span attributeToken = input.ReadToken();
        if (attributeToken.length == 1 && attributeToken.text[0] == u'?') {
          if (input.NextSpecial() != u'>') ThrowInvalidContents("Invalid special element sequence.");
          closing = true;
          break;
        }
        MString attributeName = input.MakeString(attributeToken.text, attributeToken.length);
        char16_t equals = 0;
        if (!input.PeekNonBlank(equals) || equals != u'=')
          ThrowInvalidContents("Invalid character found where attribute expected.");
        input.Skip();
        // Each quote read by its own inlined scan: the usual one stays as fast
        // as a scan for a constant.
        const char16_t opening = input.NextValueOpening();
        const Span value = opening == u'"'    ? input.ReadQuoted(u'"', false)
                           : opening == u'\'' ? input.ReadQuoted(u'\'', false)
                                              : input.ReadToken();
        // Quoted values on one line are known to hold no entity or not.
        gathered.push_back(std::make_unique<TAttribute>(
            std::move(attributeName),
            value.ampersand ? input.MakeDecoded(value) : input.MakeString(value.text, value.length)));
      }
      if (!opened) moveToList(attributes);

      if (name[0] == u'?') {
        if (input.GetSource()) {
          for (int32_t i = 0; i < attributes.GetCount(); ++i) {
            if (MXMLText::EqualNoCase(attributes.GetAt(i)->name, MString("encoding"))) {
              input.GetSource()->SetEncoding(attributes.GetAt(i)->value);
              break;
            }
          }
        }
      } else if (Element(name, attributes, closing)) {
        return true;
      }
      ++constructs;
      continue;
    }

    if (c == u'/') {
      const Span token = input.ReadToken();
      const MString name = input.MakeString(token.text, token.length);
      if (input.NextSpecial() != u'>') ThrowInvalidContents("Invalid closing element syntax.");
      TAttributeList none;
      if (Element(name, none, true)) return true;
    } else if (c == u'!') {
      const char16_t d = input.NextNonBlank();
      if (d == u'-') {
        input.ReadUntilSequence(kCommentEnd, 3, nullptr);
      } else if (d == u'[') {
        input.ReadTextUntil(u'[', text);
        const MString kind = FromU16(text);
        input.ReadUntilSequence(kCDataEnd, 3, &text);
        if (MXMLText::EqualNoCase(kind, MString("CDATA"))) {
          MString content = FromU16(text);
          TrimBlanks(content);
          if (content.GetLength() > 0 && Text(content)) return constructs + 1 > 0;
        }
      } else {
        input.ReadQuoted(u'>', true);
      }
    }
    // '<', '>', '"' and '=' after a '<' are ignored.
    ++constructs;
  }
}

template class MMLParser<MAttribute, MXMLAttributeList>;
