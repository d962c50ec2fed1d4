#include "host/MHostParameterValues.h"

#include "foundation/MString.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

namespace {

using Value = std::pair<int32_t, double>;

// What a settings document's twelve digits, or a host that keeps values
// as floats, leave of a value is still that value.
constexpr double kNearSame = 1e-6;

// The attribute's characters as 8-bit text (the element holds digits,
// signs, points, colons, commas, "f", "e" and spaces only; anything else
// ends a number).
std::string Narrow(const MString& text) {
  const size_t n = size_t(text.GetLength());
  if (n == 0) return std::string();
  if (const char* plain = text.GetStaticText()) return std::string(plain, n);
  std::string narrow(n, ' ');
  const char16_t* wide = text.GetWideText();
  for (size_t i = 0; i < n; ++i) narrow[i] = wide[i] < 0x80 ? char(wide[i]) : '?';
  return narrow;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The bytes in base64, with padding.
void AppendBase64(std::string& text, const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const uint32_t a = bytes[i];
    const uint32_t b = i + 1 < bytes.size() ? bytes[i + 1] : 0;
    const uint32_t c = i + 2 < bytes.size() ? bytes[i + 2] : 0;
    const uint32_t word = (a << 16) | (b << 8) | c;
    text += kBase64[(word >> 18) & 63];
    text += kBase64[(word >> 12) & 63];
    text += i + 1 < bytes.size() ? kBase64[(word >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? kBase64[word & 63] : '=';
  }
}

// The bytes of base64 text; false at a character that is not one, or a
// length that is not whole groups.
bool ReadBase64(const char* p, const char* end, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if ((end - p) % 4 != 0) return false;
  for (; p < end; p += 4) {
    uint32_t word = 0;
    int32_t padding = 0;
    for (int32_t k = 0; k < 4; ++k) {
      const char c = p[k];
      const char* at = c == '=' ? nullptr : std::find(kBase64, kBase64 + 64, c);
      if (c == '=' && k >= 2 && p + 4 == end) {
        ++padding;
      } else if (at == nullptr || at == kBase64 + 64 || padding > 0) {
        return false;
      }
      word = (word << 6) | uint32_t(at != nullptr ? at - kBase64 : 0);
    }
    bytes.push_back(uint8_t(word >> 16));
    if (padding < 2) bytes.push_back(uint8_t(word >> 8));
    if (padding < 1) bytes.push_back(uint8_t(word));
  }
  return true;
}

bool Acceptable(double value) { return std::isfinite(value) && value >= 0.0 && value <= 1.0; }

// Pieces separated by spaces, each "index:value" or, when `runs`,
// "first:value,value,..." for consecutive indices (`floats`: "first:" and
// the base64 of their little-endian floats); in index order. A piece that
// is not one, names no parameter or holds a value outside 0 to 1 is passed
// over (of a run, the values from there on).
void ParseValues(const std::string& text, int32_t count, bool runs, bool floats, std::vector<Value>& values) {
  const char* p = text.data();
  const char* const end = p + text.size();
  std::vector<uint8_t> bytes;
  while (p < end) {
    while (p < end && *p == ' ') ++p;
    const char* next = p;
    while (next < end && *next != ' ') ++next;
    int32_t index = -1;
    const auto [afterIndex, indexError] = std::from_chars(p, next, index);
    if (indexError == std::errc() && afterIndex < next && *afterIndex == ':' && index >= 0) {
      if (floats) {
        if (ReadBase64(afterIndex + 1, next, bytes))
          for (size_t k = 0; k + 4 <= bytes.size() && index < count; k += 4) {
            const uint32_t word = uint32_t(bytes[k]) | uint32_t(bytes[k + 1]) << 8 | uint32_t(bytes[k + 2]) << 16 |
                                  uint32_t(bytes[k + 3]) << 24;
            const double value = double(std::bit_cast<float>(word));
            if (!Acceptable(value)) break;
            values.emplace_back(index++, value);
          }
      } else {
        for (const char* v = afterIndex + 1; v < next && index < count;) {
          const char* comma = runs ? std::find(v, next, ',') : next;
          double value = 0.0;
          const auto [afterValue, valueError] = std::from_chars(v, comma, value);
          if (valueError != std::errc() || afterValue != comma || !Acceptable(value)) break;
          values.emplace_back(index++, value);
          v = comma + 1;
        }
      }
    }
    p = next;
  }
}

// In index order; of one index given twice the last counts.
std::vector<Value> Sorted(std::vector<Value> values) {
  const auto before = [](const Value& a, const Value& b) { return a.first < b.first; };
  // An element as the plug-in writes it is in order, each index once.
  if (std::adjacent_find(values.begin(), values.end(),
                         [](const Value& a, const Value& b) { return a.first >= b.first; }) == values.end())
    return values;
  std::stable_sort(values.begin(), values.end(), before);
  std::vector<Value> unique;
  for (const Value& value : values) {
    if (!unique.empty() && unique.back().first == value.first)
      unique.back() = value;
    else
      unique.push_back(value);
  }
  return unique;
}

// The root's child of that exact name, or null.
MXMLItem* Child(MXMLItem& root, const char* name) {
  const MString wanted(name);
  if (root.GetSubItemCount() == 0) return nullptr;
  for (MXMLItem* child = root.GetSubItemAt(0); child != nullptr; child = child->GetNextSibling())
    if (child->name.GetLength() == wanted.GetLength() && child->name == wanted) return child;
  return nullptr;
}

// The element's values when its count is the plug-in's; false otherwise.
bool ElementValues(MXMLItem& element, int32_t count, bool runs, std::vector<Value>& values) {
  if (!element.HasAttribute(MString("Count")) || MString::ToInteger(element.GetAttribute(), 10) != count) return false;
  std::vector<Value> all;
  if (element.HasAttribute(MString("Values"))) ParseValues(Narrow(element.GetAttribute()), count, runs, false, all);
  if (runs && element.HasAttribute(MString("Floats")))
    ParseValues(Narrow(element.GetAttribute()), count, true, true, all);
  values = Sorted(std::move(all));
  return true;
}

}  // namespace

void MHostParameterValues::TakeFresh(MAudioPlugin& plugin) { fresh_ = plugin.GetParameterValues(); }

void MHostParameterValues::Save(MAudioPlugin& plugin, MXMLItem& root) {
  const int32_t count = std::max(0, plugin.GetParameterCount());
  std::vector<uint8_t> held;
  plugin.GetParametersHeldByDocument(held);
  const std::vector<double> values = plugin.GetParameterValues();
  // 0: not in the element, 1: a double's text, 2: a float whose text is
  // longer than its bytes in base64 (short ones, 0, 0.5, 1, stay text).
  const auto kind = [&](int32_t i) {
    const double value = values[size_t(i)];
    if (held[size_t(i)] == 1 || !std::isfinite(value)) return 0;
    char piece[32];
    const bool shortText = std::to_chars(piece, piece + sizeof piece, value).ptr - piece <= 6;
    return double(float(value)) == value && !shortText ? 2 : 1;
  };
  std::string doubles;
  std::string floats;
  std::vector<uint8_t> bytes;
  for (int32_t i = 0; i < count;) {
    const int32_t k = kind(i);
    if (k == 0) {
      ++i;
      continue;
    }
    std::string& text = k == 2 ? floats : doubles;
    if (!text.empty()) text += ' ';
    char piece[32];
    text.append(piece, std::to_chars(piece, piece + sizeof piece, i).ptr);
    text += ':';
    bytes.clear();
    for (int32_t first = i; i < count && kind(i) == k; ++i) {
      if (k == 1) {
        if (i > first) text += ',';
        text.append(piece, std::to_chars(piece, piece + sizeof piece, values[size_t(i)]).ptr);
      } else {
        const uint32_t word = std::bit_cast<uint32_t>(float(values[size_t(i)]));
        for (int32_t b = 0; b < 4; ++b) bytes.push_back(uint8_t(word >> (8 * b)));
      }
    }
    if (k == 2) AppendBase64(text, bytes);
  }
  auto* element = new MXMLItem(&root, MString(kElementName));
  element->SetIntAttribute(MString("Count"), int64_t(count));
  if (!doubles.empty()) element->SetAttribute(MString("Values"), MString::CreateCopy(doubles.c_str()));
  if (!floats.empty()) element->SetAttribute(MString("Floats"), MString::CreateCopy(floats.c_str()));
}

int32_t MHostParameterValues::Load(MAudioPlugin& plugin, MXMLItem& root) const {
  const int32_t count = plugin.GetParameterCount();
  if (count <= 0) return 0;
  std::vector<Value> listed;
  std::vector<Value> writes;
  std::vector<uint8_t> held;
  if (MXMLItem* element = Child(root, kElementName)) {
    if (!ElementValues(*element, count, true, listed)) return 0;
    plugin.GetParametersHeldByDocument(held);
    // What the document holds to its digits is refined where it agrees.
    std::vector<double> now;
    for (const Value& value : listed) {
      const uint8_t h = held[size_t(value.first)];
      if (h == MAudioPlugin::kHeldToDigits && now.empty()) now = plugin.GetParameterValues();
      if (h == 0 ||
          (h == MAudioPlugin::kHeldToDigits && std::fabs(now[size_t(value.first)] - value.second) <= kNearSame))
        writes.push_back(value);
    }
  } else if (MXMLItem* earlier = Child(root, kEarlierElementName)) {
    if (fresh_.size() != size_t(count) || !ElementValues(*earlier, count, false, listed)) return 0;
    plugin.GetParametersHeldByDocument(held);
    const std::vector<double> now = plugin.GetParameterValues();
    // Listed: the value, where the document holds none or the same to its
    // digits; not listed, the writer's fresh value (the reader's stands in
    // for it) where the document holds none.
    size_t l = 0;
    for (int32_t i = 0; i < count; ++i) {
      const bool isListed = l < listed.size() && listed[l].first == i;
      const double value = isListed ? listed[l++].second : fresh_[size_t(i)];
      const bool near = std::fabs(now[size_t(i)] - value) <= kNearSame;
      if (held[size_t(i)] != 0) {
        if (isListed && near && now[size_t(i)] != value) writes.emplace_back(i, value);
      } else if (isListed ? now[size_t(i)] != value : !near) {
        writes.emplace_back(i, value);
      }
    }
  } else {
    return 0;
  }
  plugin.ApplyStateValues(writes);
  return int32_t(writes.size());
}
