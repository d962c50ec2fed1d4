#include "host/MHostParameterValues.h"

#include "foundation/MString.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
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

// One value's text: a float's shortest with "f" where the value is one
// (the values hosts keep as floats, about half as long), else a double's.
void AppendValue(std::string& text, double value) {
  char piece[40];
  const float single = float(value);
  char* end = double(single) == value ? std::to_chars(piece, piece + sizeof piece, single).ptr
                                      : std::to_chars(piece, piece + sizeof piece, value).ptr;
  if (double(single) == value) *end++ = 'f';
  text.append(piece, end);
}

bool ParseValue(const char* p, const char* end, double& value) {
  if (end > p && end[-1] == 'f') {
    float single = 0.0f;
    const auto [after, error] = std::from_chars(p, end - 1, single);
    value = double(single);
    return error == std::errc() && after == end - 1;
  }
  const auto [after, error] = std::from_chars(p, end, value);
  return error == std::errc() && after == end;
}

// Pieces separated by spaces, each "index:value" or, when `runs`,
// "first:value,value,..." for consecutive indices; in index order. A piece
// that is not one, names no parameter or holds a value outside 0 to 1 is
// passed over (of a run, the values from there on), and of one index given
// twice the last counts.
std::vector<Value> ParseValues(const std::string& text, int32_t count, bool runs) {
  std::vector<Value> values;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    while (p < end && *p == ' ') ++p;
    const char* next = p;
    while (next < end && *next != ' ') ++next;
    int32_t index = -1;
    const auto [afterIndex, indexError] = std::from_chars(p, next, index);
    if (indexError == std::errc() && afterIndex < next && *afterIndex == ':' && index >= 0) {
      for (const char* v = afterIndex + 1; v < next && index < count;) {
        const char* comma = runs ? std::find(v, next, ',') : next;
        double value = 0.0;
        if (!ParseValue(v, comma, value) || !std::isfinite(value) || value < 0.0 || value > 1.0) break;
        values.emplace_back(index++, value);
        v = comma + 1;
      }
    }
    p = next;
  }
  std::stable_sort(values.begin(), values.end(), [](const Value& a, const Value& b) { return a.first < b.first; });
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
  if (element.HasAttribute(MString("Values"))) values = ParseValues(Narrow(element.GetAttribute()), count, runs);
  return true;
}

}  // namespace

void MHostParameterValues::TakeFresh(MAudioPlugin& plugin) {
  fresh_ = plugin.GetParameterValues();
}

void MHostParameterValues::Save(MAudioPlugin& plugin, MXMLItem& root) {
  const int32_t count = std::max(0, plugin.GetParameterCount());
  std::vector<uint8_t> held;
  plugin.GetParametersHeldByDocument(held);
  const std::vector<double> values = plugin.GetParameterValues();
  std::string text;
  for (int32_t i = 0; i < count; ++i) {
    if (held[size_t(i)] != 0 || !std::isfinite(values[size_t(i)])) continue;
    const bool continues = i > 0 && held[size_t(i - 1)] == 0 && std::isfinite(values[size_t(i - 1)]);
    if (continues) {
      text += ',';
    } else {
      if (!text.empty()) text += ' ';
      char piece[16];
      text.append(piece, std::to_chars(piece, piece + sizeof piece, i).ptr);
      text += ':';
    }
    AppendValue(text, values[size_t(i)]);
  }
  auto* element = new MXMLItem(&root, MString(kElementName));
  element->SetIntAttribute(MString("Count"), int64_t(count));
  if (!text.empty()) element->SetAttribute(MString("Values"), MString::CreateCopy(text.c_str()));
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
    for (const Value& value : listed)
      if (held[size_t(value.first)] == 0) writes.push_back(value);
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
