#include "host/MHostParameterTable.h"

#include "plugin/MAudioPlugin.h"
#include "plugin/MPluginParameter.h"
#include "streams/MEncoding.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <string_view>

namespace {

// A group shortened to this many bytes, and further to kTightGroup where
// the name does not fit; words of the last part longer than kLongWord to
// kShortWord.
constexpr std::size_t kGroupLength = 5;
constexpr std::size_t kTightGroup = 3;
constexpr std::size_t kLongWord = 5;
constexpr std::size_t kShortWord = 4;

bool IsContinuation(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The first `n` bytes of `text`, backed off to a character boundary.
std::string_view Cut(std::string_view text, std::size_t n) noexcept {
  if (text.size() <= n) return text;
  while (n > 0 && IsContinuation(text[n])) --n;
  return text.substr(0, n);
}

// Calls `part` with each piece of `text` between separators, in order.
template <class Part>
void Split(std::string_view text, std::string_view separator, Part&& part) {
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
    part(text.substr(start, at - start));
    start = at + separator.size();
  }
  part(text.substr(start));
}

bool IsNumber(std::string_view word) noexcept {
  if (word.empty()) return false;
  for (char c : word)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool HasDigit(std::string_view word) noexcept {
  for (char c : word)
    if (std::isdigit(static_cast<unsigned char>(c))) return true;
  return false;
}

// Makes the short forms of many names with the same scratch: every part is
// a prefix of a word of the whole name or of a shortened group, so each
// step only shortens views, and only the result is written.
class MShortener {
 public:
  std::string Make(std::string_view whole);

 private:
  // A numbered group by its capitals and number ("Band 1" B1, "LFO 2"
  // LFO2, "MultiParameter 3" MP3); any other by its first word's leading
  // letters. Written to groupText_, which never grows while views into it
  // are held.
  std::string_view ShortGroup(std::string_view group);
  // The bytes the parts take joined by spaces, the empty ones left out.
  std::size_t JoinedSize(std::size_t groupCount) const noexcept;

  std::vector<std::string_view> parts_;
  std::vector<std::string_view> groups_;
  std::vector<std::string_view> words_;
  std::vector<std::string_view> groupWords_;
  std::string groupText_;
};

std::string_view MShortener::ShortGroup(std::string_view group) {
  groupWords_.clear();
  Split(group, " ", [&](std::string_view word) { groupWords_.push_back(word); });
  const std::size_t start = groupText_.size();
  if (groupWords_.size() >= 2 && IsNumber(groupWords_.back())) {
    for (std::size_t w = 0; w + 1 < groupWords_.size(); ++w) {
      const std::size_t before = groupText_.size();
      for (char c : groupWords_[w])
        if (std::isupper(static_cast<unsigned char>(c))) groupText_ += c;
      if (groupText_.size() == before && !groupWords_[w].empty())
        groupText_ += char(std::toupper(static_cast<unsigned char>(groupWords_[w][0])));
    }
    groupText_ += groupWords_.back();
  } else {
    const std::string_view first = groupWords_.front();
    std::size_t n = 0;
    while (n < first.size() && (std::isalnum(static_cast<unsigned char>(first[n])) || (first[n] & 0x80) != 0)) ++n;
    groupText_ += Cut(first.substr(0, n > 0 ? n : first.size()), kGroupLength);
  }
  return std::string_view(groupText_).substr(start);
}

std::size_t MShortener::JoinedSize(std::size_t groupCount) const noexcept {
  std::size_t size = 0;
  std::size_t count = 0;
  for (std::size_t g = 0; g < groupCount; ++g)
    if (!groups_[g].empty()) size += groups_[g].size(), ++count;
  for (std::string_view word : words_)
    if (!word.empty()) size += word.size(), ++count;
  return count > 0 ? size + count - 1 : 0;
}

std::string MShortener::Make(std::string_view whole) {
  parts_.clear();
  Split(whole, " - ", [&](std::string_view part) { parts_.push_back(part); });
  // A name of one part reads best cut.
  if (parts_.size() == 1) return std::string(Cut(whole, MHostParameterTable::kShortNameLimit));
  words_.clear();
  Split(parts_.back(), " ", [&](std::string_view word) { words_.push_back(word); });
  // A group's short form is never longer than the group.
  groupText_.clear();
  groupText_.reserve(whole.size());
  groups_.clear();
  for (std::size_t p = 0; p + 1 < parts_.size(); ++p) groups_.push_back(ShortGroup(parts_[p]));
  std::size_t groupCount = groups_.size();
  std::size_t size = JoinedSize(groupCount);
  // Too long: the inner groups tighter (innermost first), then the long
  // words of the last part, then the inner groups dropped; the first group
  // (which band, which modulator) stays.
  for (std::size_t g = groupCount; size > MHostParameterTable::kShortNameLimit && g-- > 1;) {
    groups_[g] = Cut(groups_[g], kTightGroup);
    size = JoinedSize(groupCount);
  }
  for (std::size_t w = 0; size > MHostParameterTable::kShortNameLimit && w < words_.size(); ++w) {
    if (words_[w].size() > kLongWord && !HasDigit(words_[w])) words_[w] = Cut(words_[w], kShortWord);
    size = JoinedSize(groupCount);
  }
  while (size > MHostParameterTable::kShortNameLimit && groupCount > 1) size = JoinedSize(--groupCount);
  // Joined as far as the cut can reach: the byte after the limit tells
  // whether the cut falls inside a character.
  char joined[MHostParameterTable::kShortNameLimit + 1];
  std::size_t length = 0;
  auto append = [&](std::string_view part) {
    if (part.empty()) return;
    if (length > 0 && length < sizeof joined) joined[length++] = ' ';
    const std::size_t n = std::min(part.size(), sizeof joined - length);
    std::copy_n(part.data(), n, joined + length);
    length += n;
  };
  for (std::size_t g = 0; g < groupCount; ++g) append(groups_[g]);
  for (std::string_view word : words_) append(word);
  std::string_view text = Cut(std::string_view(joined, length), MHostParameterTable::kShortNameLimit);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

// The hash a symbol's suffix is made of (32-bit FNV-1a of the whole name's
// bytes): fixed, so that the suffix never changes between versions.
uint32_t NameHash(std::string_view whole) noexcept {
  uint32_t hash = 2166136261u;
  for (char c : whole) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

// Tells apart what reads alike: the first of each text keeps it, each other
// takes the first candidate (made by `candidate` with k = 1, 2, ...) that no
// text has. The texts are found through a table of their indices (open
// addressing, at most half full): the first of each, then each candidate
// taken, none of which changes after.
template <class Candidate>
void MakeDistinct(std::vector<std::string>& texts, Candidate&& candidate) {
  std::size_t slots = 2;
  while (slots < 2 * texts.size() + 2) slots *= 2;
  std::vector<int32_t> table(slots, -1);
  const auto slotOf = [&](std::string_view text) -> int32_t& {
    std::size_t at = std::hash<std::string_view>{}(text) & (slots - 1);
    while (table[at] >= 0 && texts[std::size_t(table[at])] != text) at = (at + 1) & (slots - 1);
    return table[at];
  };
  std::vector<int32_t> repeats;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    int32_t& slot = slotOf(texts[i]);
    if (slot < 0)
      slot = int32_t(i);
    else
      repeats.push_back(int32_t(i));
  }
  for (int32_t i : repeats) {
    for (int32_t k = 1;; ++k) {
      std::string text = candidate(i, k);
      int32_t& slot = slotOf(text);
      if (slot >= 0) continue;
      texts[std::size_t(i)] = std::move(text);
      slot = i;
      break;
    }
  }
}

}  // namespace

std::string MHostParameterTable::ShortForm(const std::string& whole) { return MShortener().Make(whole); }

std::string MHostParameterTable::SymbolOf(const std::string& whole) {
  std::string symbol;
  symbol.reserve(whole.size());
  // Letters and digits kept (letters in lower case); every run of anything
  // else one underscore, none at either end.
  for (char c : whole) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 && std::isalnum(byte)) {
      symbol += char(std::tolower(byte));
    } else if (!symbol.empty() && symbol.back() != '_') {
      symbol += '_';
    }
  }
  while (!symbol.empty() && symbol.back() == '_') symbol.pop_back();
  if (symbol.empty())
    symbol = "p";
  else if (std::isdigit(static_cast<unsigned char>(symbol[0])))
    symbol.insert(0, "p_");
  return symbol;
}

void MHostParameterTable::Build(MAudioPlugin& plugin, const std::vector<double>* fresh, uint32_t contents) {
  const int32_t count = std::max(0, plugin.GetParameterCount());
  if (fresh != nullptr && fresh->size() != std::size_t(count)) fresh = nullptr;
  entries_.assign(std::size_t(count), Entry{});
  std::vector<std::string> wholeNames(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    Entry& entry = entries_[std::size_t(i)];
    entry.id = i;
    entry.name = plugin.GetParameterID(i);
    AppendUTF8String(entry.name, wholeNames[std::size_t(i)]);
    entry.steps = plugin.GetParameterStepCount(i);
    entry.freshValue = fresh != nullptr ? (*fresh)[std::size_t(i)] : plugin.GetParameter(i);
    entry.flags = kCanAutomate;
    if (plugin.GetParameterType(i) == MPluginParameter::TypeBool) entry.flags |= kIsSwitch;
    if ((contents & kStepNames) != 0 && entry.steps > 0) {
      entry.stepNames.reserve(std::size_t(entry.steps) + 1);
      for (int32_t s = 0; s <= entry.steps; ++s)
        entry.stepNames.push_back(plugin.GetParameterValueNameFrom01(i, double(s) / double(entry.steps)));
    }
  }
  Name(wholeNames, contents);
}

void MHostParameterTable::BuildFromNames(const std::vector<std::string>& wholeNames) {
  entries_.assign(wholeNames.size(), Entry{});
  for (std::size_t i = 0; i < wholeNames.size(); ++i) {
    entries_[i].id = int32_t(i);
    entries_[i].name = FromUTF8String(wholeNames[i]);
  }
  Name(wholeNames, kShortNames | kGroups | kSymbols);
}

void MHostParameterTable::Name(const std::vector<std::string>& wholeNames, uint32_t contents) {
  if ((contents & kShortNames) != 0) {
    std::vector<std::string> shortNames(wholeNames.size());
    MShortener shortener;
    for (std::size_t i = 0; i < wholeNames.size(); ++i) shortNames[i] = shortener.Make(wholeNames[i]);
    // The lowest number no name has; k counts from 2.
    MakeDistinct(shortNames, [&](int32_t i, int32_t k) {
      const std::string number = " " + std::to_string(k + 1);
      std::string candidate(Cut(shortNames[std::size_t(i)], kShortNameLimit - number.size()));
      while (!candidate.empty() && candidate.back() == ' ') candidate.pop_back();
      return candidate + number;
    });
    for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i].shortName = std::move(shortNames[i]);
  }
  if ((contents & kGroups) != 0) {
    for (std::size_t i = 0; i < wholeNames.size(); ++i) {
      std::vector<std::string>& groups = entries_[i].groups;
      Split(wholeNames[i], " - ", [&](std::string_view part) { groups.emplace_back(part); });
      groups.pop_back();  // the name itself
    }
  }
  if ((contents & kSymbols) != 0) {
    std::vector<std::string> symbols(wholeNames.size());
    for (std::size_t i = 0; i < wholeNames.size(); ++i) symbols[i] = SymbolOf(wholeNames[i]);
    // First the whole name's hash, then (the same whole name again) a
    // number after it.
    MakeDistinct(symbols, [&](int32_t i, int32_t k) {
      char suffix[32];
      std::snprintf(suffix, sizeof suffix, "_%08x", NameHash(wholeNames[std::size_t(i)]));
      std::string candidate = SymbolOf(wholeNames[std::size_t(i)]) + suffix;
      if (k > 1) candidate += "_" + std::to_string(k);
      return candidate;
    });
    for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i].symbol = std::move(symbols[i]);
  }
}

const MHostParameterTable::Entry* MHostParameterTable::Get(int32_t index) const noexcept {
  return index >= 0 && index < int32_t(entries_.size()) ? &entries_[std::size_t(index)] : nullptr;
}

const std::string& MHostParameterTable::GetShortName(int32_t index) const noexcept {
  static const std::string none;
  const Entry* entry = Get(index);
  return entry != nullptr ? entry->shortName : none;
}
