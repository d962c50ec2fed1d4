// MAudioPlugin: finding parameters by the identifiers that stored settings
// keep. Indices move when blocks are added or bands change, and older
// settings were saved with differently formed identifiers, so besides the
// exact lookup there is a tolerant one that never fails while the plug-in
// has parameters.

#include "plugin/MAudioPlugin.h"

namespace {

// The form of an identifier in the tolerant table.
MString TolerantKey(MString id) {
  id.Replace("- Shape - Shape", "Shape");
  id.Replace(" - ", " ");
  return id;
}

bool IsUpperAsciiLetter(char16_t c) { return c >= u'A' && c <= u'Z'; }

}  // namespace

void MAudioPlugin::BuildExactNameTable() {
  exactNamesBuilt_ = true;
  exactNames_.Clear();
  for (int32_t i = 0; i < totalParameterCount_; ++i) exactNames_.Add(GetParameterID(i), i);
}

void MAudioPlugin::BuildTolerantNameTable() {
  tolerantNamesBuilt_ = true;
  tolerantNames_.Clear();
  for (int32_t i = 0; i < totalParameterCount_; ++i) tolerantNames_.Add(TolerantKey(GetParameterID(i)), i);
}

int32_t MAudioPlugin::FindParameterByExactName(const MString& name) {
  if (name.IsEmpty()) return 0;
  if (!exactNamesBuilt_) BuildExactNameTable();
  int32_t index = -1;
  if (exactNames_.Find(name, index)) return index;
  if (exactNames_.Find(MString("Band 1 ") + name, index)) return index;
  return -1;
}

// Moves parenthesised words to the front of the word they qualify:
// "Depth (Band 2)" becomes "Band 2 Depth".
MString MAudioPlugin::GetNormalisedName(const MString& name) const {
  MString text = name;
  for (;;) {
    const int32_t open = text.Find(u'(');
    if (open < 0 || open == text.GetLength() - 1) break;
    const int32_t close = text.Find(u')', open + 1);
    if (close < 0) break;
    const MString inner = text.Mid(open + 1, close - open - 1);
    // With the usual "Word (Inner)" the blank before "(" goes too. A
    // leading "(" has nothing before it, and only the group goes: the text
    // shortens on every turn, so the loop ends.
    if (open > 0) {
      text.Delete(open - 1, close - open + 2);
    } else {
      text.Delete(0, close + 1);
    }
    int32_t position = 0;
    for (int32_t p = open - 1; p >= 1; --p) {
      if (IsUpperAsciiLetter(text.GetChar(p)) && text.GetChar(p - 1) <= 32) {
        position = p;
        break;
      }
    }
    if (position > text.GetLength()) position = text.GetLength();
    text.Insert(position, inner + MString(" "));
  }
  return text;
}

int32_t MAudioPlugin::FindParameterByName(MString name, MString* matchedId) {
  const int32_t exact = FindParameterByExactName(name);
  if (exact >= 0) return exact;
  if (!tolerantNamesBuilt_) BuildTolerantNameTable();

  const MString normalised = GetNormalisedName(name);
  int32_t index = -1;
  if (tolerantNames_.Find(normalised, index) || tolerantNames_.Find(MString("Band 1 ") + normalised, index)) {
    if (matchedId != nullptr) *matchedId = GetParameterID(index);
    return index;
  }

  // Index 0 is the answer when nothing scores; it is never scored itself.
  int32_t best = 0;
  int32_t answer = 0;
  for (int32_t i = 1; i < totalParameterCount_; ++i) {
    const int32_t score = ScoreParameterNameMatch(normalised, GetParameterID(i));
    if (score > best) {
      best = score;
      answer = i;
    }
  }
  if (matchedId != nullptr) *matchedId = GetParameterID(answer);
  return answer;
}
