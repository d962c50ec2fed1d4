#include "host/MHostParameterValues.h"

#include "foundation/MString.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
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

// A base64 digit's value, -1 for any other character.
int32_t Base64Digit(char c) {
  static const std::array<int8_t, 256> digits = [] {
    std::array<int8_t, 256> table{};
    table.fill(-1);
    for (int32_t i = 0; i < 64; ++i) table[uint8_t(kBase64[i])] = int8_t(i);
    return table;
  }();
  return digits[uint8_t(c)];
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
      const int32_t digit = Base64Digit(c);
      if (c == '=' && k >= 2 && p + 4 == end) {
        ++padding;
      } else if (digit < 0 || padding > 0) {
        return false;
      }
      word = (word << 6) | uint32_t(std::max(0, digit));
    }
    bytes.push_back(uint8_t(word >> 16));
    if (padding < 2) bytes.push_back(uint8_t(word >> 8));
    if (padding < 1) bytes.push_back(uint8_t(word));
  }
  return true;
}

bool Acceptable(double value) { return std::isfinite(value) && value >= 0.0 && value <= 1.0; }

// How a run of the element writes its values.
enum class Form {
  Text,     // "first:value,value,...": each the shortest text of a double
  Floats,   // "first:" and the base64 of their little-endian floats
  Doubles,  // "first:" and the base64 of their little-endian doubles
  Steps,    // "first/n:" and one base64 digit per value, k of k / n
};

// Pieces separated by spaces, each "index:value" or, when `runs`, a run of
// consecutive indices in `form`; in index order. A piece that is not one,
// names no parameter or holds a value outside 0 to 1 is passed over (of a
// run, the values from there on).
void ParseValues(const std::string& text, int32_t count, bool runs, Form form, std::vector<Value>& values) {
  const char* p = text.data();
  const char* const end = p + text.size();
  std::vector<uint8_t> bytes;
  while (p < end) {
    while (p < end && *p == ' ') ++p;
    const char* next = p;
    while (next < end && *next != ' ') ++next;
    int32_t index = -1;
    auto [afterIndex, indexError] = std::from_chars(p, next, index);
    int32_t grid = 0;
    if (form == Form::Steps && indexError == std::errc() && afterIndex < next && *afterIndex == '/') {
      const auto [afterGrid, gridError] = std::from_chars(afterIndex + 1, next, grid);
      afterIndex = gridError == std::errc() && grid > 0 && grid < 64 ? afterGrid : next;
    }
    if (indexError == std::errc() && afterIndex < next && *afterIndex == ':' && index >= 0) {
      if (form == Form::Floats || form == Form::Doubles) {
        const size_t width = form == Form::Floats ? 4 : 8;
        if (ReadBase64(afterIndex + 1, next, bytes))
          for (size_t k = 0; k + width <= bytes.size() && index < count; k += width) {
            uint64_t word = 0;
            for (size_t b = 0; b < width; ++b) word |= uint64_t(bytes[k + b]) << (8 * b);
            const double value =
                width == 4 ? double(std::bit_cast<float>(uint32_t(word))) : std::bit_cast<double>(word);
            if (!Acceptable(value)) break;
            values.emplace_back(index++, value);
          }
      } else if (form == Form::Steps) {
        for (const char* v = afterIndex + 1; v < next && index < count && grid > 0; ++v) {
          const int32_t k = Base64Digit(*v);
          if (k < 0 || k > grid) break;
          values.emplace_back(index++, double(k) / double(grid));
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
std::vector<Value> Sorted(std::vector<Value> values, int32_t count) {
  // An element as the plug-in writes it is in order, each index once,
  // within each of its attributes: placed by index, not sorted.
  if (std::adjacent_find(values.begin(), values.end(),
                         [](const Value& a, const Value& b) { return a.first >= b.first; }) == values.end())
    return values;
  std::vector<double> byIndex(size_t(count), std::numeric_limits<double>::quiet_NaN());
  for (const Value& value : values) byIndex[size_t(value.first)] = value.second;
  std::vector<Value> unique;
  unique.reserve(values.size());
  for (int32_t i = 0; i < count; ++i)
    if (!std::isnan(byIndex[size_t(i)])) unique.emplace_back(i, byIndex[size_t(i)]);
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
  if (element.HasAttribute(MString("Values")))
    ParseValues(Narrow(element.GetAttribute()), count, runs, Form::Text, all);
  if (runs) {
    const std::pair<const char*, Form> forms[] = {
        {"Floats", Form::Floats}, {"Doubles", Form::Doubles}, {"Steps", Form::Steps}};
    for (const auto& [name, form] : forms)
      if (element.HasAttribute(MString(name))) ParseValues(Narrow(element.GetAttribute()), count, true, form, all);
  }
  values = Sorted(std::move(all), count);
  return true;
}

// The length of a value's shortest text where it has up to four decimals
// (0, 1, 0.25), a double's longest otherwise: only to choose forms by.
int64_t TextLength(double value) {
  double scale = 1.0;
  for (int64_t decimals = 0; decimals <= 4; ++decimals, scale *= 10.0) {
    const double whole = std::round(value * scale);
    if (whole / scale == value) return decimals == 0 ? 1 : decimals + 2;
  }
  return 18;
}

// Each listed value's form (Form, or Steps + n for k / n on a grid of n),
// -1 for those not listed (held whole, or outside 0 to 1). Every value may
// be a text or a double's bytes, a float also a float's bytes, one on a
// grid of up to 63 also a digit; the choice is the shortest element, each
// run paying for its start ("first:", "first/n:" and a space) and a
// base64 run for its padding on the average (in thirds of characters).
std::vector<int32_t> ChooseForms(const std::vector<uint8_t>& held, const std::vector<double>& values,
                                 const std::vector<int32_t>& grids) {
  const int32_t count = int32_t(values.size());
  std::vector<int32_t> forms(size_t(count), -1);
  constexpr int32_t kOptions = 4;  // Text, Floats, Doubles, Steps
  constexpr int64_t kNone = INT64_MAX / 4;
  const auto digits = [](int32_t v) {
    int32_t n = 1;
    while (v >= 10) v /= 10, ++n;
    return n;
  };
  std::vector<std::array<int8_t, kOptions>> from;
  for (int32_t first = 0; first < count;) {
    const auto listed = [&](int32_t i) { return held[size_t(i)] != 1 && Acceptable(values[size_t(i)]); };
    if (!listed(first)) {
      ++first;
      continue;
    }
    int32_t end = first;
    while (end < count && listed(end)) ++end;
    from.assign(size_t(end - first), {});
    std::array<int64_t, kOptions> best{};
    for (int32_t i = first; i < end; ++i) {
      const double value = values[size_t(i)];
      const int32_t n = grids[size_t(i)];
      const int64_t length = TextLength(value);
      const bool onGrid = n > 0 && n < 64 && std::round(value * n) / double(n) == value;
      const bool sameGrid = i > first && n == grids[size_t(i - 1)];
      const std::array<int64_t, kOptions> cost = {3 * (length + 1), double(float(value)) == value ? 16 : kNone, 32,
                                                  onGrid ? 3 : kNone};
      const int64_t start = 3 * (digits(i) + 2);
      const std::array<int64_t, kOptions> opening = {start, start + 4, start + 4, start + 3 * (1 + digits(n))};
      std::array<int64_t, kOptions> next{};
      for (int32_t o = 0; o < kOptions; ++o) {
        next[size_t(o)] = kNone;
        if (cost[size_t(o)] >= kNone) continue;
        for (int32_t p = -1; p < kOptions; ++p) {
          if (p >= 0 && (i == first || best[size_t(p)] >= kNone)) continue;
          if (p < 0 && i > first) continue;
          const bool continues = p == o && (o != kOptions - 1 || sameGrid);
          const int64_t total = (p >= 0 ? best[size_t(p)] : 0) + (continues ? 0 : opening[size_t(o)]) + cost[size_t(o)];
          if (total < next[size_t(o)]) {
            next[size_t(o)] = total;
            from[size_t(i - first)][size_t(o)] = int8_t(p);
          }
        }
      }
      best = next;
    }
    int32_t o = int32_t(std::min_element(best.begin(), best.end()) - best.begin());
    for (int32_t i = end - 1; i >= first; --i) {
      forms[size_t(i)] = o == kOptions - 1 ? int32_t(Form::Steps) + grids[size_t(i)] : o;
      o = from[size_t(i - first)][size_t(o)];
    }
    first = end;
  }
  return forms;
}

}  // namespace

void MHostParameterValues::TakeFresh(MAudioPlugin& plugin) { fresh_ = plugin.GetParameterValues(); }

void MHostParameterValues::Save(MAudioPlugin& plugin, MXMLItem& root) const {
  const int32_t count = std::max(0, plugin.GetParameterCount());
  std::vector<uint8_t> held;
  plugin.GetParametersHeldByDocument(held);
  std::vector<double> values = plugin.GetParameterValues();
  const auto write = [&](const std::vector<std::pair<MString, MString>>& attributes) {
    auto* element = new MXMLItem(&root, MString(kElementName));
    element->SetIntAttribute(MString("Count"), int64_t(count));
    for (const auto& [name, text] : attributes) element->SetAttribute(name, text);
  };
  std::lock_guard<std::mutex> guard(cache_.lock);
  // Compared bit for bit: a value that is not a number is never listed.
  if (cache_.savedLayout == plugin.GetAutomationLayoutVersion() && held == cache_.savedHeld &&
      values.size() == cache_.savedValues.size() &&
      std::equal(values.begin(), values.end(), cache_.savedValues.begin(),
                 [](double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); })) {
    if (cache_.savedForm == nullptr) {
      MXMLItem element{MString(kElementName)};
      element.SetIntAttribute(MString("Count"), int64_t(count));
      for (const auto& [name, text] : cache_.savedAttributes) element.SetAttribute(name, text);
      cache_.savedForm = std::make_shared<const MXMLWrittenElement>(element, MString(kElementName), MString("utf-8"));
    }
    (new MXMLItem(&root, MString(kElementName)))->SetWrittenForm(cache_.savedForm);
    return;
  }
  const std::vector<int32_t>& grids = plugin.GetParameterValueGrids();
  const std::vector<int32_t> forms = ChooseForms(held, values, grids);
  constexpr int32_t kOut = -1;
  std::string texts[4];
  std::vector<uint8_t> bytes;
  for (int32_t i = 0; i < count;) {
    const int32_t f = forms[size_t(i)];
    if (f == kOut) {
      ++i;
      continue;
    }
    const int32_t kind = std::min(f, int32_t(Form::Steps));
    std::string& text = texts[kind];
    if (!text.empty()) text += ' ';
    char piece[32];
    text.append(piece, std::to_chars(piece, piece + sizeof piece, i).ptr);
    if (kind == int32_t(Form::Steps)) {
      text += '/';
      text.append(piece, std::to_chars(piece, piece + sizeof piece, f - kind).ptr);
    }
    text += ':';
    bytes.clear();
    for (int32_t first = i; i < count && forms[size_t(i)] == f; ++i) {
      const double value = values[size_t(i)];
      switch (Form(kind)) {
        case Form::Text:
          if (i > first) text += ',';
          text.append(piece, std::to_chars(piece, piece + sizeof piece, value).ptr);
          break;
        case Form::Steps:
          text += kBase64[int32_t(std::round(value * (f - kind)))];
          break;
        case Form::Floats: {
          const uint32_t word = std::bit_cast<uint32_t>(float(value));
          for (int32_t b = 0; b < 4; ++b) bytes.push_back(uint8_t(word >> (8 * b)));
          break;
        }
        case Form::Doubles: {
          const uint64_t word = std::bit_cast<uint64_t>(value);
          for (int32_t b = 0; b < 8; ++b) bytes.push_back(uint8_t(word >> (8 * b)));
          break;
        }
      }
    }
    if (!bytes.empty()) AppendBase64(text, bytes);
  }
  const char* const names[4] = {"Values", "Floats", "Doubles", "Steps"};
  std::vector<std::pair<MString, MString>> attributes;
  for (int32_t f = 0; f < 4; ++f)
    if (!texts[f].empty()) attributes.emplace_back(MString(names[f]), MString::CreateCopy(texts[f].c_str()));
  write(attributes);
  cache_.savedAttributes = std::move(attributes);
  cache_.savedForm.reset();
  cache_.savedHeld = std::move(held);
  cache_.savedLayout = plugin.GetAutomationLayoutVersion();
  cache_.savedValues = std::move(values);
}

int32_t MHostParameterValues::Load(MAudioPlugin& plugin, MXMLItem& root) const {
  const int32_t count = plugin.GetParameterCount();
  if (count <= 0) return 0;
  std::vector<Value> listed;
  std::vector<Value> writes;
  std::vector<uint8_t> held;
  if (MXMLItem* element = Child(root, kElementName)) {
    // The element as it was read last (the same bytes written before, or
    // the same text): its values as they were.
    const std::shared_ptr<const MXMLWrittenElement> form = element->ShareWrittenForm();
    std::vector<MString> text;
    if (form != nullptr) {
      std::lock_guard<std::mutex> guard(cache_.lock);
      if (form == cache_.loadedForm) listed = cache_.loadedValues;
    }
    if (listed.empty()) {
      element->ReadWrittenForm();
      // A missing attribute reads as an empty one.
      for (const char* name : {"Count", "Values", "Floats", "Doubles", "Steps"})
        text.push_back(element->HasAttribute(MString(name)) ? element->GetAttribute() : MString());
      std::lock_guard<std::mutex> guard(cache_.lock);
      if (text == cache_.loadedAttributes) {
        listed = cache_.loadedValues;
        cache_.loadedForm = form;
      }
    }
    if (listed.empty()) {
      if (!ElementValues(*element, count, true, listed)) return 0;
      std::lock_guard<std::mutex> guard(cache_.lock);
      cache_.loadedAttributes = std::move(text);
      cache_.loadedForm = form;
      cache_.loadedValues = listed;
    }
    if (listed.empty()) return 0;
    writes.reserve(listed.size());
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

MXMLItem* MHostParameterValues::AppendLastWritten(MXMLItem& before) const {
  std::lock_guard<std::mutex> guard(cache_.lock);
  if (cache_.savedForm == nullptr) return nullptr;
  auto* element = new MXMLItem(&before, MString(kElementName));
  element->SetWrittenForm(cache_.savedForm);
  return element;
}
