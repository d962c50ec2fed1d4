#include "host/vst2/MVSTParameterNames.h"

#include <cctype>
#include <string_view>
#include <unordered_set>

namespace Vst2 {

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
std::string Cut(const std::string& text, std::size_t n) {
  if (text.size() <= n) return text;
  while (n > 0 && IsContinuation(text[n])) --n;
  return text.substr(0, n);
}

std::vector<std::string> Split(const std::string& text, std::string_view separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

bool IsNumber(const std::string& word) noexcept {
  if (word.empty()) return false;
  for (char c : word)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool HasDigit(const std::string& word) noexcept {
  for (char c : word)
    if (std::isdigit(static_cast<unsigned char>(c))) return true;
  return false;
}

// A numbered group by its capitals and number ("Band 1" B1, "LFO 2" LFO2,
// "MultiParameter 3" MP3); any other by its first word's leading letters.
std::string ShortGroup(const std::string& group) {
  const std::vector<std::string> words = Split(group, " ");
  if (words.size() >= 2 && IsNumber(words.back())) {
    std::string initials;
    for (std::size_t w = 0; w + 1 < words.size(); ++w) {
      std::string capitals;
      for (char c : words[w])
        if (std::isupper(static_cast<unsigned char>(c))) capitals += c;
      if (capitals.empty() && !words[w].empty()) capitals = char(std::toupper(static_cast<unsigned char>(words[w][0])));
      initials += capitals;
    }
    return initials + words.back();
  }
  std::size_t n = 0;
  const std::string& first = words.front();
  while (n < first.size() && (std::isalnum(static_cast<unsigned char>(first[n])) || (first[n] & 0x80) != 0)) ++n;
  return Cut(first.substr(0, n > 0 ? n : first.size()), kGroupLength);
}

std::string Join(const std::vector<std::string>& groups, const std::vector<std::string>& words) {
  std::string text;
  for (const std::vector<std::string>* list : {&groups, &words})
    for (const std::string& part : *list) {
      if (part.empty()) continue;
      if (!text.empty()) text += ' ';
      text += part;
    }
  return text;
}

}  // namespace

std::string MVSTParameterNames::ShortForm(const std::string& whole) {
  std::vector<std::string> parts = Split(whole, " - ");
  // A name of one part reads best cut.
  if (parts.size() == 1) return Cut(whole, kLimit);
  std::vector<std::string> words = Split(parts.back(), " ");
  parts.pop_back();
  std::vector<std::string> groups;
  for (const std::string& part : parts) groups.push_back(ShortGroup(part));
  std::string text = Join(groups, words);
  // Too long: the inner groups tighter (innermost first), then the long
  // words of the last part, then the inner groups dropped; the first group
  // (which band, which modulator) stays.
  for (std::size_t g = groups.size(); text.size() > kLimit && g-- > 1;) {
    groups[g] = Cut(groups[g], kTightGroup);
    text = Join(groups, words);
  }
  for (std::size_t w = 0; text.size() > kLimit && w < words.size(); ++w) {
    if (words[w].size() > kLongWord && !HasDigit(words[w])) words[w] = Cut(words[w], kShortWord);
    text = Join(groups, words);
  }
  while (text.size() > kLimit && groups.size() > 1) {
    groups.pop_back();
    text = Join(groups, words);
  }
  text = Cut(text, kLimit);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

MVSTParameterNames::MVSTParameterNames(const std::vector<std::string>& wholeNames) {
  names_.reserve(wholeNames.size());
  for (const std::string& whole : wholeNames) names_.push_back(ShortForm(whole));
  // The first of each form keeps it; the others take the lowest number
  // that no name has.
  std::unordered_set<std::string> taken(names_.begin(), names_.end());
  std::unordered_set<std::string> kept;
  for (std::string& name : names_) {
    if (kept.insert(name).second) continue;
    for (int32_t k = 2;; ++k) {
      const std::string number = " " + std::to_string(k);
      std::string candidate = Cut(name, kLimit - number.size());
      while (!candidate.empty() && candidate.back() == ' ') candidate.pop_back();
      candidate += number;
      if (taken.count(candidate) != 0) continue;
      taken.insert(candidate);
      kept.insert(candidate);
      name = candidate;
      break;
    }
  }
}

const std::string& MVSTParameterNames::Get(int32_t index) const noexcept {
  static const std::string none;
  return index >= 0 && index < int32_t(names_.size()) ? names_[std::size_t(index)] : none;
}

}  // namespace Vst2
