#include "streams/xml/MMLParser.h"

#include "foundation/MException.h"
#include "streams/xml/MXMLText.h"

#include <algorithm>
#include <memory>
#include <vector>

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

[[noreturn]] void ThrowNoEndingDelimiter() { ThrowInvalidContents("No ending delimiter found."); }

}  // namespace

MMLParserInput::MMLParserInput(Source* source) : source_(source) { FillClasses(); }

MMLParserInput::MMLParserInput(const MString& text) {
  FillClasses();
  SetChunk(text);
}

void MMLParserInput::FillClasses() {
  for (int i = 0; i < 256; ++i) classes_[i] = i <= 32 ? kBlank : kOrdinary;
  for (char c : {'<', '>', '"', '/', '!', '='}) classes_[uint8_t(c)] = kSpecial;
}

void MMLParserInput::SetChunk(const MString& text) {
  text_ = text;
  if (const char16_t* wide = text_.GetWideText()) {
    chars_ = wide;
  } else {
    widened_ = ToU16(text_);
    chars_ = widened_.c_str();
  }
  length_ = text_.GetLength();
  position_ = 0;
  hadChunk_ = true;
}

// A chunk ends in a blank (its terminating zero), so moving on from one
// chunk to the next is reported as crossing a blank.
bool MMLParserInput::Available(bool* crossed) {
  while (position_ >= length_) {
    if (crossed && hadChunk_) *crossed = true;
    if (end_) return false;
    MString line;
    if (source_ && source_->ReadLine(line)) {
      SetChunk(line);
    } else {
      end_ = true;
      return false;
    }
  }
  return true;
}

void MMLParserInput::SkipBlanks() {
  while (Available() && IsBlank(chars_[position_])) ++position_;
}

bool MMLParserInput::PeekNonBlank(char16_t& c) {
  SkipBlanks();
  if (!Available()) return false;
  c = chars_[position_];
  return true;
}

char16_t MMLParserInput::NextSpecial() {
  SkipBlanks();
  if (!Available()) return 0;
  const char16_t c = chars_[position_];
  if (ClassOf(c) != kSpecial) return 0;
  ++position_;
  return c;
}

char16_t MMLParserInput::NextNonBlank() {
  SkipBlanks();
  if (!Available()) return 0;
  return chars_[position_++];
}

MString MMLParserInput::ReadToken() {
  SkipBlanks();
  if (!Available()) return MString();
  const char16_t first = chars_[position_];
  if (ClassOf(first) == kSpecial) return FromU16(&first, 1);
  const int32_t start = position_;
  const int32_t length = length_;
  while (position_ < length && ClassOf(chars_[position_]) == kOrdinary) ++position_;
  MString token = FromU16(chars_ + start, size_t(position_ - start));
  if (position_ < length && IsBlank(chars_[position_])) ++position_;
  return token;
}

MString MMLParserInput::ReadTextUntil(char16_t terminator) {
  std::u16string out;
  bool pendingSpace = false;
  for (;;) {
    bool crossed = false;
    const bool more = Available(&crossed);
    if (crossed) pendingSpace = true;
    if (!more) break;  // blanks after the last word are dropped at the end
    const char16_t c = chars_[position_++];
    if (c == terminator) {
      if (pendingSpace) out.push_back(u' ');
      break;
    }
    if (IsBlank(c)) {
      pendingSpace = true;
      continue;
    }
    if (pendingSpace) out.push_back(u' ');
    pendingSpace = false;
    out.push_back(c);
  }
  return FromU16(out);
}

MString MMLParserInput::ReadQuoted(char16_t terminator, bool collapse) {
  if (!Available()) return MString();
  if (!collapse) {
    // Most values end on the line they start on.
    for (int32_t i = position_; i < length_; ++i) {
      if (chars_[i] == terminator) {
        MString value = FromU16(chars_ + position_, size_t(i - position_));
        position_ = i + 1;
        return value;
      }
    }
  }
  std::u16string out;
  bool pendingSpace = false;
  for (;;) {
    bool crossed = false;
    const bool more = Available(&crossed);
    if (crossed && collapse) pendingSpace = true;
    if (!more) ThrowNoEndingDelimiter();
    const char16_t c = chars_[position_++];
    if (c == terminator) {
      if (pendingSpace) out.push_back(u' ');
      return FromU16(out);
    }
    if (collapse && IsBlank(c)) {
      pendingSpace = true;
      continue;
    }
    if (pendingSpace) out.push_back(u' ');
    pendingSpace = false;
    out.push_back(c);
  }
}

MString MMLParserInput::ReadUntilSequence(const MString& terminator) {
  if (!Available()) return MString();
  std::u16string sequence = ToU16(terminator);
  for (char16_t& c : sequence) c = FoldCase(c);
  std::u16string out;
  bool first = true;
  for (;;) {
    SkipBlanks();
    if (!Available()) ThrowNoEndingDelimiter();
    const int32_t start = position_;
    const int32_t length = length_;
    while (position_ < length && !IsBlank(chars_[position_])) ++position_;
    const char16_t* wordBegin = chars_ + start;
    const char16_t* wordEnd = chars_ + position_;
    const auto found = std::search(wordBegin, wordEnd, sequence.begin(), sequence.end(),
                                   [](char16_t a, char16_t b) { return FoldCase(a) == b; });
    if (!first) out.push_back(u' ');
    first = false;
    if (found != wordEnd && !sequence.empty()) {
      out.append(wordBegin, found);
      position_ = int32_t(found - chars_) + int32_t(sequence.size());
      return FromU16(out);
    }
    out.append(wordBegin, wordEnd);
  }
}

template <class TAttribute, class TAttributeList>
MString MMLParser<TAttribute, TAttributeList>::DecodeEntities(const MString& text) {
  if (text.Find(u'&') < 0) return text;
  const std::u16string in = ToU16(text);
  std::u16string out;
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    const char16_t c = in[i];
    if (c != u'&') {
      out.push_back(c);
      ++i;
      continue;
    }
    bool matched = false;
    for (int32_t e = 0; e < MXMLEntityCount && !matched; ++e) {
      const char* name = MXMLEntityTable[e].name;
      size_t n = 0;
      while (name[n] && i + 1 + n < in.size() && FoldCase(in[i + 1 + n]) == FoldCase(char16_t(name[n]))) ++n;
      if (name[n] != 0) continue;
      // The character after the name (the semicolon of well-formed text) goes
      // with it, whatever it is.
      out.push_back(MXMLEntityTable[e].character);
      i += 1 + n + 1;
      matched = true;
    }
    if (!matched) {
      out.push_back(c);
      ++i;
    }
  }
  return FromU16(out);
}

template <class TAttribute, class TAttributeList>
bool MMLParser<TAttribute, TAttributeList>::Parse(MMLParserInput& input) {
  input.FillClasses();
  int32_t constructs = 0;
  for (;;) {
    const MString text = DecodeEntities(input.ReadTextUntil(u'<'));
    if (text.GetLength() > 0 && Text(text)) return constructs > 0;
    if (input.IsEnd()) return constructs > 0;

    const char16_t c = input.NextSpecial();
    if (c == 0) {
      const MString name = input.ReadToken();
      if (name.GetLength() == 0) ThrowInvalidContents("No element name found.");

      // Attributes are gathered in written order and put in name order once
      // the tag ends: a repeated name goes before the earlier one, as an
      // insertion before the first name not below it would place it.
      std::vector<std::unique_ptr<TAttribute>> gathered;
      bool closing = false;
      bool opened = false;  // a self-closing tag has reported its start
      TAttributeList attributes;
      auto compare = [](const std::unique_ptr<TAttribute>& a, const std::unique_ptr<TAttribute>& b) {
        return MString::CompareRange(a->name, 0, b->name, 0, MString::kWholeLength);
      };
      auto moveToList = [&]() {
        // Documents this system writes have their names in order already:
        // the sort (and its buffer) only for those that do not.
        const bool ordered = std::adjacent_find(gathered.begin(), gathered.end(), [&](const auto& a, const auto& b) {
                               return compare(a, b) >= 0;
                             }) == gathered.end();
        if (!ordered) {
          std::stable_sort(gathered.begin(), gathered.end(),
                           [&](const auto& a, const auto& b) { return compare(a, b) < 0; });
          // Within one name the later attribute comes first.
          for (size_t i = 0; i < gathered.size();) {
            size_t j = i + 1;
            while (j < gathered.size() && compare(gathered[i], gathered[j]) == 0) ++j;
            std::reverse(gathered.begin() + i, gathered.begin() + j);
            i = j;
          }
        }
        for (auto& a : gathered) attributes.Add(a.release());
        gathered.clear();
      };
      for (;;) {
        char16_t next = 0;
        if (!input.PeekNonBlank(next)) ThrowInvalidContents("Invalid character found where attribute expected.");
        if (next == u'<' || next == u'>' || next == u'"' || next == u'/' || next == u'!' || next == u'=') {
          input.Skip();
          if (next == u'/') {
            if (input.NextSpecial() != u'>') ThrowInvalidContents("Invalid element finishing sequence.");
            moveToList();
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
        const MString attributeName = input.ReadToken();
        if (attributeName.GetLength() == 1 && attributeName[0] == u'?') {
          if (input.NextSpecial() != u'>') ThrowInvalidContents("Invalid special element sequence.");
          closing = true;
          break;
        }
        char16_t equals = 0;
        if (!input.PeekNonBlank(equals) || equals != u'=')
          ThrowInvalidContents("Invalid character found where attribute expected.");
        input.Skip();
        MString value;
        if (input.NextSpecial() == u'"') {
          value = input.ReadQuoted(u'"', false);
        } else {
          value = input.ReadToken();
        }
        gathered.push_back(std::make_unique<TAttribute>(attributeName, DecodeEntities(value)));
      }
      if (!opened) moveToList();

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
      const MString name = input.ReadToken();
      if (input.NextSpecial() != u'>') ThrowInvalidContents("Invalid closing element syntax.");
      TAttributeList none;
      if (Element(name, none, true)) return true;
    } else if (c == u'!') {
      const char16_t d = input.NextNonBlank();
      if (d == u'-') {
        input.ReadUntilSequence(MString("-->"));
      } else if (d == u'[') {
        const MString kind = input.ReadTextUntil(u'[');
        MString content = input.ReadUntilSequence(MString("]]>"));
        if (MXMLText::EqualNoCase(kind, MString("CDATA"))) {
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
