#pragma once
// The one tokenizer of both tag languages: the XML of settings documents and
// the STML rich text. It walks its input once and reports element starts,
// element ends and text runs to the virtual operations of a parser object.
// It is lenient (no nesting checks, unquoted values, whitespace-normalised
// text); the callbacks decide what a well-formed document is.

#include "foundation/MList.h"
#include "foundation/MObject.h"
#include "foundation/MString.h"
#include "streams/xml/MAttribute.h"

#include <cstdint>
#include <string>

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

// Input of one parse: a line source (a document read from a stream) or one
// whole text (rich text given at once).
class MMLParserInput {
 public:
  // Delivers a document line by line, without line ends.
  class Source {
   public:
    virtual ~Source() = default;
    // False once nothing is left to read.
    virtual bool ReadLine(MString& line) = 0;
    // The document's declaration names its encoding; the following lines
    // are decoded with that codec.
    virtual void SetEncoding(const MString& name) = 0;
  };

  // Character classes.
  static constexpr uint8_t kOrdinary = 0;
  static constexpr uint8_t kBlank = 1;
  static constexpr uint8_t kSpecial = 2;

  explicit MMLParserInput(Source* source);
  explicit MMLParserInput(const MString& text);

  // Filled by MMLParser::Parse; codes above 255 are ordinary.
  void FillClasses();

  Source* GetSource() const { return source_; }
  bool IsEnd() const { return end_; }

  // The reading routines; each refills from the source at a chunk's end.
  char16_t NextSpecial();
  char16_t NextNonBlank();
  MString ReadToken();
  MString ReadTextUntil(char16_t terminator);
  MString ReadQuoted(char16_t terminator, bool collapse);
  MString ReadUntilSequence(const MString& terminator);

  // For the attribute loop: skips blanks and shows the next character
  // without consuming it; false at the end of the input.
  bool PeekNonBlank(char16_t& c);
  void Skip() { ++position_; }

 private:
  bool Available(bool* crossed = nullptr);
  void SkipBlanks();
  uint8_t ClassOf(char16_t c) const { return c < 256 ? classes_[c] : kOrdinary; }
  bool IsBlank(char16_t c) const { return c < 256 && classes_[c] == kBlank; }
  void SetChunk(const MString& text);

  Source* source_ = nullptr;
  uint8_t classes_[256] = {};
  MString text_;                 // the current chunk
  const char16_t* chars_ = u"";  // its characters: text_'s own, or widened_
  int32_t length_ = 0;
  std::u16string widened_;  // 8-bit text widened for scanning
  int32_t position_ = 0;
  bool end_ = false;
  bool hadChunk_ = false;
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

  // True when Element asked to stop; otherwise whether any tag construct
  // (tag, comment, CDATA, declaration, processing instruction) was read.
  // Malformed input throws code 256 "Invalid file contents. " + detail.
  bool Parse(MMLParserInput& input);

  static MString DecodeEntities(const MString& text);
};

extern template class MMLParser<MAttribute, MXMLAttributeList>;
