/*
 * Turns the host parameter table into descriptions of LV2 control ports and converts values
 * between a port's own scale and the normalised 0 to 1. Build starts from empty lists and adds one
 * port per entry in table order, so a port's index is its entry's index, and it collects the
 * groups on the way. PortValueOf and NormalisedOf keep no state and undo each other up to step
 * rounding.
 */
#include "host/lv2/MLV2PortTable.h"

#include "plugin/MAudioPlugin.h"
#include "streams/MEncoding.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

constexpr int32_t kEnumerationType = 3;

}  // namespace

void MLV2PortTable::Build(MAudioPlugin& plugin, const MHostParameterTable& table) {
  ports_.clear();
  groups_.clear();
  std::map<std::string, int32_t> groupOf;
  ports_.reserve(size_t(table.GetCount()));
  for (int32_t i = 0; i < table.GetCount(); ++i) {
    const MHostParameterTable::Entry& entry = *table.Get(i);
    ControlPort port;
    port.symbol = entry.symbol;
    port.name = ToUTF8String(entry.name);
    port.steps = std::max(0, entry.steps);
    port.maximum = port.steps > 0 ? double(port.steps) : 1.0;
    port.value = double(PortValueOf(port.steps, entry.freshValue));
    port.toggled = port.steps == 1 && (entry.flags & MHostParameterTable::kIsSwitch) != 0;
    port.enumeration = port.steps > 1 && plugin.GetParameterType(entry.id) == kEnumerationType;
    // A list needs one name more than there are steps: 3 steps are the values 0 to 3 and take 4
    // names. With another number of names the port gets no scale points.
    if (port.steps > 0 && !port.toggled && port.steps <= kMaxScalePoints &&
        entry.stepNames.size() == size_t(port.steps) + 1) {
      for (const MString& name : entry.stepNames) port.scalePoints.push_back(ToUTF8String(name));
    }
    port.unit = ToUTF8String(plugin.GetParameterUnitsName(entry.id));
    if (!entry.groups.empty()) {
      std::string path;
      for (const std::string& part : entry.groups) path += (path.empty() ? "" : " - ") + part;
      // emplace keeps an existing entry, so parameters with the same joined path share the index
      // the first one got.
      auto [at, added] = groupOf.emplace(path, int32_t(groups_.size()));
      if (added) groups_.push_back(Group{MHostParameterTable::SymbolOf(path), path});
      port.group = at->second;
    }
    ports_.push_back(std::move(port));
  }
}

float MLV2PortTable::PortValueOf(int32_t steps, double normalised) noexcept {
  if (!std::isfinite(normalised)) return std::numeric_limits<float>::quiet_NaN();
  normalised = std::clamp(normalised, 0.0, 1.0);
  if (steps <= 0) return float(normalised);
  // With 4 steps 0.6 gives 2.4, hence step 2, which NormalisedOf turns back into 0.5.
  return float(std::round(normalised * double(steps)));
}

double MLV2PortTable::NormalisedOf(int32_t steps, float portValue) noexcept {
  if (!std::isfinite(portValue)) return std::numeric_limits<double>::quiet_NaN();
  if (steps <= 0) return std::clamp(double(portValue), 0.0, 1.0);
  return std::clamp(std::round(double(portValue)), 0.0, double(steps)) / double(steps);
}
