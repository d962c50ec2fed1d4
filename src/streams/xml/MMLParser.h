#pragma once
// The one tokenizer of both tag languages: the XML of settings documents and
// the STML rich text. It walks its input once and reports element starts,
// element ends and text runs to the virtual operations of a parser object.
// It is lenient (no nesting checks, unquoted values, whitespace-normalised
// text); the callbacks decide what a well-formed document is. Values may be
// quoted with '"' or with '\''. A name or value that goes on over pieces or
// lines beyond kMaxTokenUnits is refused as soon as the tokenizer has read
// that far into it (within one line it is as long as the line lets it be).

#include "foundation/MList.h"
#include "foundation/MObject.h"
#include "foundation/MString.h"
#include "streams/xml/MAttribute.h"

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

// The attributes of one tag, owned by the list until a callback takes them.
using MXMLAttributeList = MOwnedList<MAttribute, 2>;

// The characters the XML writer replaces by entities and the reader turns
// back, in the order the decoder tries them.
struct MXMLEntity {
  char16_t character;
  const char* name;  // written between '&' and ';'
};
extern const MXMLEntity MXMLEntityTable[];
extern const int32_t MXMLEntityCount;

// Character classes of the tokenizer: codes up to U+0020 are blanks, the six
// tag characters special, everything else (all codes from 256 on) ordinary.
namespace MMLCharacterClass {
constexpr uint8_t kOrdinary = 0;
constexpr uint8_t kBlank = 1;
constexpr uint8_t kSpecial = 2;
inline constexpr std::array<uint8_t, 256> kClasses = [] {
  std::array<uint8_t, 256> classes{};
  for (int i = 0; i <= 32; ++i) classes[size_t(i)] = kBlank;
  for (char c : {'<', '>', '"', '/', '!', '='}) classes[uint8_t(c)] = kSpecial;
  return classes;
}();
inline uint8_t ClassOf(char16_t c) { return c < 256 ? kClasses[c] : kOrdinary; }
inline bool IsBlank(char16_t c) { return c <= 32; }
inline bool IsSpecial(char16_t c) { return c < 256 && kClasses[c] == kSpecial; }
}  // namespace MMLCharacterClass

// Input of one parse: a line source (a document read from a stream) or one
// whole text (rich text given at once). The tokenizer scans the current
// line in place and makes strings only of what it reports.
class MMLParserInput {
 public:
  // Delivers a document line by line, without line ends.
  class Source {
   public:
    virtual ~Source() = default;
    // False once nothing is left to read.
    virtual bool ReadLine(MString& line) = 0;
    // ReadLine into units it replaces; sources that decode bytes override
    // it and make no string of the line.
    virtual bool ReadUnits(std::u16string& units);
    // ReadUnits of a line that begins where the tokenizer looks for the
    // next tag, outside any tag: a source that knows a whole element at the
    // line's start may pass over it there (see MMLParser::KnownElement).
    virtual bool ReadUnitsBetweenTags(std::u16string& units) { return ReadUnits(units); }
    // The document's declaration names its encoding; the following lines
    // are decoded with that codec.
    virtual void SetEncoding(const MString& name) = 0;
    // True when the units read last are a piece of a longer line, which the
    // next read goes on with. Sources over outside data hand long lines
    // over in pieces of kLinePieceUnits, so that nothing is read far beyond
    // a name or value too long to take.
    virtual bool LineContinues() const { return false; }
  };

  // The longest name or value taken over pieces or lines; an element's text
  // may be longer.
  static constexpr int32_t kMaxTokenUnits = int32_t{1} << 20;
  static constexpr int32_t kLinePieceUnits = int32_t{1} << 15;

  explicit MMLParserInput(Source* source);
  explicit MMLParserInput(const MString& text);
  ~MMLParserInput();
  MMLParserInput(const MMLParserInput&) = delete;
  MMLParserInput& operator=(const MMLParserInput&) = delete;

  Source* GetSource() const { return source_; }
  bool IsEnd() const { return end_; }

 private:
  template <class TAttribute, class TAttributeList>
  friend class MMLParser;

  // A run of units in the current line or in a buffer of the input; valid
  // until the next read.
  struct Span {
    const char16_t* text = nullptr;
    int32_t length = 0;
    bool ampersand = true;  // false when the text is known to hold no '&'
  };

  // The reading routines; each moves on to the next line at a line's end.

  // The next non-blank character when it is a special one (read), else 0.
  char16_t NextSpecial() {
    SkipBlanks();
    if (!Available()) return 0;
    const char16_t c = chars_[position_];
    if (!MMLCharacterClass::IsSpecial(c)) return 0;
    ++position_;
    return c;
  }
  char16_t NextNonBlank();
  // NextSpecial, with an apostrophe read too: it opens a quoted value.
  char16_t NextValueOpening() {
    SkipBlanks();
    if (!Available()) return 0;
    const char16_t c = chars_[position_];
    if (!MMLCharacterClass::IsSpecial(c) && c != u'\'') return 0;
    ++position_;
    return c;
  }
  // A run of ordinary characters within the line (one blank after it is
  // consumed), or a special character left unread.
  Span ReadToken();
  // The token from `start` once it has reached the end of a piece.
  Span ReadTokenOverPieces(int32_t start);
  // After a '<' in a piece of a longer line: the line from the '<' on, with
  // its next pieces appended until `wanted` units stand there or the line
  // ends; returns the units from the '<' on. What came before the '<' goes.
  int32_t ExtendPiece(int32_t wanted);
  // Blank runs and line ends collapse to one space; the terminator is read.
  void ReadTextUntil(char16_t terminator, std::u16string& out);
  Span ReadQuoted(char16_t terminator, bool collapse) {
    // Most values end on the line they start on.
    Span value;
    if (!collapse && QuotedOnLine(terminator, value)) return value;
    return ReadQuotedOverLines(terminator, collapse);
  }
  // The value up to the terminator when it ends on the line being read.
  bool QuotedOnLine(char16_t terminator, Span& value) {
    bool ampersand = false;
    for (int32_t i = position_; i < length_; ++i) {
      const char16_t c = chars_[i];
      if (c == terminator) {
        value = Span{chars_ + position_, i - position_, ampersand};
        position_ = i + 1;
        return true;
      }
      ampersand |= c == u'&';
    }
    return false;
  }
  Span ReadQuotedOverLines(char16_t terminator, bool collapse);
  // Up to the first occurrence of the sequence (at most four units, no
  // blanks) within a word; the words before it, joined by one space, go to
  // out when it is given.
  void ReadUntilSequence(const char16_t* sequence, int32_t length, std::u16string* out);
  // Skips blanks and shows the next character without consuming it; false
  // at the end of the input.
  bool PeekNonBlank(char16_t& c) {
    SkipBlanks();
    if (!Available()) return false;
    c = chars_[position_];
    return true;
  }
  void Skip() { ++position_; }

  bool Available(bool* crossed = nullptr) { return position_ < length_ || NextLine(crossed); }
  // Moving on from a line to the next is crossing a blank; from a piece of
  // a line to the next piece is not.
  bool NextLine(bool* crossed);
  // The next line or piece from the source; false at the end of the input.
  bool ReadChunk();
  [[noreturn]] static void ThrowTooLong();
  // Most calls stand on a character that is no blank already.
  void SkipBlanks() {
    if (position_ < length_ && chars_[position_] > u' ') return;
    // Mostly one blank between attributes.
    if (position_ + 1 < length_ && chars_[position_ + 1] > u' ') {
      ++position_;
      return;
    }
    SkipBlankRun();
  }
  void SkipBlankRun();

  // A string of the units; short ones are made once per parse and shared,
  // as settings documents repeat their names and many of their values.
  MString MakeString(const char16_t* text, int32_t length);
  MString AddInterned(uint32_t slot, const char16_t* text, int32_t length, uint64_t head, uint64_t tail);
  // MakeString of the units with their entities decoded.
  MString MakeDecoded(Span span);

  Source* source_ = nullptr;
  const char16_t* chars_ = u"";  // the current line
  int32_t length_ = 0;
  int32_t position_ = 0;
  bool end_ = false;
  bool hadChunk_ = false;
  bool continues_ = false;                // the current chunk is a piece of a longer line
  bool betweenTags_ = false;              // reading the text run before the next tag
  std::unique_ptr<std::u16string> line_;  // the line read last
  std::u16string units_;                  // the whole text, when given at once
  std::u16string scratch_;                // text gathered over blanks or lines
  std::u16string joined_;                 // a token gathered over pieces
  std::u16string piece_;                  // a piece read to extend the current one
  std::u16string decoded_;

  // The shared strings: open addressing over their hashes, at most half of
  // the slots used; held inline, so that a parse allocates no table.
  static constexpr int32_t kMaxInternedLength = 32;
  static constexpr int32_t kInternBits = 9;
  static constexpr uint32_t kInternSlots = 1u << kInternBits;
  static constexpr int32_t kMaxInterned = int32_t(kInternSlots / 2);
  struct Interned {
    MString text;
    uint64_t head = 0;  // see KeyOf
    uint64_t tail = 0;
    int32_t length = 0;
  };
  // Only the entries made are constructed: a parse makes a few dozen, and
  // a whole table of empty strings would cost more to make and to release.
  Interned* Entries() { return std::launder(reinterpret_cast<Interned*>(internedRoom_)); }
  alignas(Interned) unsigned char internedRoom_[kMaxInterned * sizeof(Interned)];
  int32_t internedCount_ = 0;
  uint16_t slots_[kInternSlots] = {};  // index + 1 into the entries, 0 for free
};

template <class TAttribute = MAttribute, class TAttributeList = MXMLAttributeList>
class MMLParser : public MObject {
 public:
  ~MMLParser() override = default;

  // One element start (closing false) or end (closing true) with the
  // attributes of its tag, in name order; the callee may take them out of
  // the list. True stops the parse.
  virtual bool Element(const MString& name, TAttributeList& attributes, bool closing) = 0;
  // One run of text, blank runs collapsed to one space. True stops the parse.
  virtual bool Text(const MString& text) = 0;
  // After each '<', the rest of its line from the '<' on: a parser that
  // knows a whole element there returns the units it takes, and the
  // tokenizer goes on after them; 0 reads on as usual. -n asks for n units
  // from the '<' on: when the line goes on in pieces, they are read and the
  // parser is asked again.
  virtual int32_t KnownElement(const char16_t* /*text*/, int32_t /*length*/) { return 0; }

  // True when Element asked to stop; otherwise whether any tag construct
  // (tag, comment, CDATA, declaration, processing instruction) was read.
  // Malformed input throws code 256 "Invalid file contents. " + detail.
  bool Parse(MMLParserInput& input);

  static MString DecodeEntities(const MString& text);

 private:
  // After KnownElement asked for more (known < 0): whether an element is
  // taken once the piece is extended, the input then standing after it.
  bool TakeKnownElement(MMLParserInput& input, int32_t known);
};

extern template class MMLParser<MAttribute, MXMLAttributeList>;
