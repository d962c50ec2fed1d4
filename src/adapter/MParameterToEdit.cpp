/*
 * Maps a driver signal to a parameter value, and copies, saves and loads the targets that describe
 * this mapping. One Store serves both directions: context mode 0 reads the current element,
 * another mode writes it. The derived classes run the base Store first and then handle their own
 * data on the same element. Attributes at their default are mostly left out on save, so the
 * defaults of the save and load branches have to agree. Shaped asks the computer rather than the
 * shape, so a load hands the shape to the computer again.
 */
#include "adapter/MParameterToEdit.h"

#include "adapter/MAdapterConverters.h"
#include "adapter/MMultiParameter.h"
#include "foundation/MException.h"
#include "foundation/MStringList.h"
#include "plugin/MAudioPlugin.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Far below the spacing of doubles near 0.5 or 1.0 (about 1e-16), so for those defaults the
// comparison amounts to exact equality.
constexpr double kTiny = 1e-50;

// Every record starts with the percent converter. A container later replaces it on Value and
// MaxValue, while Range keeps it.
void DeclareTargetRecord(MPluginParameter& record, const char* name, double defaultValue) {
  record.InitFloat(name, MString(), MString(), 0.0, 1.0, defaultValue, MString(), &ConvertPercent);
}

void CopyRecord(MPluginParameter& to, const MPluginParameter& from) {
  // The copy must keep its own converter owner: AssignValue leaves it.
  to.AssignValue(from);
}

// "name" = "value" unless the value is the default (then removed).
void SaveNumber(MXMLItem& item, const char* name, double value, double defaultValue) {
  // The attribute is removed, not just skipped: an element saved before may still carry an old
  // value, which a load would take instead of the default.
  if (std::fabs(value - defaultValue) < kTiny)
    item.RemoveAttribute(name);
  else
    item.SetDoubleAttribute(name, value);
}

void SaveFlag(MXMLItem& item, const char* name, uint8_t flag) {
  if (flag != 0)
    item.SetIntAttribute(name, flag);
  else
    item.RemoveAttribute(name);
}

double LoadNumber(MXMLItem& item, const char* name, double absent) {
  // GetAttribute takes no name and returns what HasAttribute has just found, so no other lookup on
  // the item may come between the two.
  if (!item.HasAttribute(name)) return absent;
  return MString::ToDouble(item.GetAttribute());
}

uint8_t LoadFlag(MXMLItem& item, const char* name, uint8_t absent) {
  if (!item.HasAttribute(name)) return absent;
  return static_cast<uint8_t>(MString::ToInteger(item.GetAttribute()));
}

// The child named exactly "Shape" (the settings lookup ignores case).
MXMLItem* FindShapeChild(const MXMLItem& item) {
  for (int32_t i = 0; i < item.GetSubItemCount(); ++i) {
    MXMLItem* child = item.GetSubItemAt(i);
    if (child->name == MString("Shape")) return child;
  }
  return nullptr;
}

}  // namespace

// Modes 0 and 1 swing both ways with the signed s; modes 2 to 4 use u, which runs from 0 at s = -1
// to 1 at s = 1. Inversion acts on the signal first, so in modes 2 to 4 it swaps which end of the
// signal rests on v.
double ApplyRangeMode(double x, double v, double m, double r, uint32_t mode, bool invert) noexcept {
  const double s = invert ? -x : x;
  const double u = (s + 1.0) * 0.5;
  switch (mode) {
    // The swing shrinks to the nearer edge and stays centred on v: v = 0.8 and r = 1 give h = 0.5,
    // room = 0.2 and results from 0.6 to 1.
    case 0: {
      const double h = r * 0.5;
      const double room = std::min(v, 1.0 - v);
      const double a = room <= h ? room : h;
      return v + a * s;
    }
    // Here the swing keeps its size and the centre gives way: v = 0.8 and r = 0.6 move c to 0.7,
    // for 0.4 to 1; v = 0.1 moves it to 0.3, for 0 to 0.6.
    case 1: {
      const double h = r * 0.5;
      double c = std::min(v, 1.0 - h);
      if (h > c) c = h;
      return c + h * s;
    }
    case 2:
      // The extent is cut at the upper edge: v = 0.8 and r = 0.5 reach from 0.8 to 1, not to 1.3.
      return v + u * std::min(r, 1.0 - v);
    case 3:
      return v - u * std::min(r, v);
    case 4:
      // r plays no part, and m may lie below v: v = 0.7 and m = 0.2 run downwards as u rises.
      return v + u * (m - v);
    default:
      return v;
  }
}

// --- MParameterToEdit ---------------------------------------------------------

MParameterToEdit::MParameterToEdit() {
  DeclareTargetRecord(value, "Value", 0.5);
  DeclareTargetRecord(maxValue, "MaxValue", 0.5);
  DeclareTargetRecord(range, "Range", 1.0);
  shape.AddEndPoints(0.0, 1.0);
  shapeComputer.SetEnvelope(shape);
}

MParameterToEdit::MParameterToEdit(const MParameterToEdit& other)
    : index(other.index),
      name(other.name),
      value(other.value),
      maxValue(other.maxValue),
      range(other.range),
      rangeMode(other.rangeMode),
      invert(other.invert),
      useFirstRange(other.useFirstRange),
      enabled(other.enabled),
      shapeEnabled(other.shapeEnabled),
      shape(other.shape),
      shapeComputer(other.shapeComputer),
      learnedMinimum(other.learnedMinimum),
      learnedMaximum(other.learnedMaximum),
      keepOnlyIfLearned(other.keepOnlyIfLearned),
      valueBackup(other.valueBackup) {}

MParameterToEdit& MParameterToEdit::operator=(const MParameterToEdit& other) {
  if (this == &other) return *this;
  index = other.index;
  name = other.name;
  // The records are assigned in place because a container's record table may hold pointers to
  // them.
  CopyRecord(value, other.value);
  CopyRecord(maxValue, other.maxValue);
  CopyRecord(range, other.range);
  rangeMode = other.rangeMode;
  invert = other.invert;
  useFirstRange = other.useFirstRange;
  enabled = other.enabled;
  shapeEnabled = other.shapeEnabled;
  shape.AssignPoints(other.shape);
  shape.MinX = other.shape.MinX;
  shape.MaxX = other.shape.MaxX;
  shape.MinY = other.shape.MinY;
  shape.MaxY = other.shape.MaxY;
  shape.DrawingMode = other.shape.DrawingMode;
  shape.SnapToGridX = other.shape.SnapToGridX;
  shape.SnapToGridY = other.shape.SnapToGridY;
  shape.OverrideUnitsX = other.shape.OverrideUnitsX;
  shape.OverrideUnitsY = other.shape.OverrideUnitsY;
  shape.StoreRanges = other.shape.StoreRanges;
  // Shape and computer have to travel together; with the shape alone copied, Shaped would go on
  // giving the old curve.
  shapeComputer = other.shapeComputer;
  learnedMinimum = other.learnedMinimum;
  learnedMaximum = other.learnedMaximum;
  keepOnlyIfLearned = other.keepOnlyIfLearned;
  valueBackup = other.valueBackup;
  return *this;
}

// The index is not saved; the name is, and a load looks the index up again. The learned range and
// keepOnlyIfLearned are not saved either and keep their present values on load.
void MParameterToEdit::Store(MXMLStoreContext& context, MAudioPlugin* plugin) {
  MXMLItem& item = *context.current;
  if (context.mode != 0) {
    if (enabled == 0)
      item.SetIntAttribute("ParameterEnabled", 0);
    else
      item.RemoveAttribute("ParameterEnabled");
    item.SetAttribute("ParameterName", name);
    SaveNumber(item, "Value", value.asFloat.value.Load(), 0.5);
    // The default left out is the 1.0 that the load assumes, not the 0.5 the constructor declares,
    // so a fresh target does write its MaxValue.
    SaveNumber(item, "MaxValue", maxValue.asFloat.value.Load(), 1.0);
    SaveNumber(item, "Range", range.asFloat.value.Load(), 1.0);
    item.SetIntAttribute("FullRange", rangeMode);
    SaveFlag(item, "Invert", invert);
    SaveFlag(item, "UseFirstRange", useFirstRange);
    SaveFlag(item, "ShapeEnabled", shapeEnabled);
    MXMLStoreContext shapeContext(context.mode, item.GetOrAddSubItem("Shape"));
    shape.Store(shapeContext);
    return;
  }

  enabled = LoadFlag(item, "ParameterEnabled", 1);
  name = item.HasAttribute("ParameterName") ? item.GetAttribute() : MString();
  // Needs the name read just above. A missing name attribute leads to a lookup of the empty name.
  index = plugin != nullptr ? plugin->FindParameterByName(name) : -1;
  // ApplyRangeMode does not clamp its result, so numbers from a document are limited before they
  // become v, m and r.
  value.asFloat.value = LimitToUnit(LoadNumber(item, "Value", 0.5));
  maxValue.asFloat.value = LimitToUnit(LoadNumber(item, "MaxValue", 1.0));
  range.asFloat.value = LimitToUnit(LoadNumber(item, "Range", 1.0));
  // Not limited: a stored 7, or a -1 that wraps to a huge unsigned number, reaches the default
  // case of ApplyRangeMode and holds the parameter at v.
  rangeMode = item.HasAttribute("FullRange") ? static_cast<uint32_t>(MString::ToInteger(item.GetAttribute())) : 0u;
  invert = LoadFlag(item, "Invert", 0);
  useFirstRange = LoadFlag(item, "UseFirstRange", 0);
  // Without a Shape child the shape, its computer and shapeEnabled all stay as they were, even if
  // the ShapeEnabled attribute is there.
  if (MXMLItem* shapeItem = FindShapeChild(item)) {
    shapeEnabled = LoadFlag(item, "ShapeEnabled", 0);
    MXMLStoreContext shapeContext(0, shapeItem);
    shape.Store(shapeContext);
    shapeComputer.SetEnvelope(shape);
  }
}

// --- MLFOParameter ------------------------------------------------------------

void MLFOParameter::Store(MXMLStoreContext& context, MAudioPlugin* plugin) {
  MParameterToEdit::Store(context, plugin);
  MXMLItem& item = *context.current;
  // The backup is not limited to 0 to 1 as the base's values are, since its value when absent,
  // -1.0, lies outside that range.
  if (context.mode != 0)
    SaveNumber(item, "ValueBackup", valueBackup, -1.0);
  else
    valueBackup = LoadNumber(item, "ValueBackup", -1.0);
}

void MLFOParameter::PickRandomTarget(MAudioPlugin& plugin) {
  MStringList excluded;
  for (const char* text :
       {"LFO", "MultiParameter", "Shape", "Synchronization", "MIDI controllers", "MIDI note controllers"})
    excluded.Add(MString(text));
  const int32_t picked = plugin.GetRandomParameterIndex(excluded);
  // Index, name and backup change together or not at all, because the backup has to belong to the
  // parameter the target points at.
  if (picked >= 0) {
    index = picked;
    name = plugin.GetParameterID(picked);
    valueBackup = plugin.GetParameter(picked);
  }
  enabled = 1;
}

// --- MMultiParameterParameter ---------------------------------------------------

MMultiParameterParameter::MMultiParameterParameter() { std::fill(std::begin(banks), std::end(banks), 0.5f); }

MMultiParameterParameter& MMultiParameterParameter::operator=(const MMultiParameterParameter& other) {
  MParameterToEdit::operator=(other);
  CopyBanksFrom(other);
  return *this;
}

// Copies all 33 slots whatever the bank count, and leaves the target part alone.
void MMultiParameterParameter::CopyBanksFrom(const MMultiParameterParameter& other) noexcept {
  std::memcpy(banks, other.banks, sizeof(banks));
  interpolate = other.interpolate;
}

void MMultiParameterParameter::Store(MXMLStoreContext& context, const MMultiParameter& multiParameter) {
  MAudioPlugin* plugin = multiParameter.owner != nullptr ? &multiParameter.owner->GetTargetPlugin() : nullptr;
  MParameterToEdit::Store(context, plugin);
  // Outside Banks mode a load leaves the bank values and interpolate as they are, and a save does
  // not touch the element's text.
  if (!multiParameter.IsBanksMode()) return;

  MXMLItem& item = *context.current;
  // A stored count can be anything; only the bank slots are ever touched.
  const int32_t count = MMultiParameter::StoredBankCount(multiParameter.bankCount);
  if (context.mode != 0) {
    if (interpolate == 0)
      item.SetIntAttribute("Interpolate", 0);
    else
      item.RemoveAttribute("Interpolate");
    // Room for 4 * 33 = 132 bytes, so count must not exceed kBankSlots.
    uint8_t bytes[4 * kBankSlots];
    for (int32_t b = 0; b < count; ++b) {
      // Shifting fixes the byte order as lowest first on every host: 0.5f has the bits 0x3F000000
      // and is stored as 00 00 00 3F.
      const uint32_t bits = std::bit_cast<uint32_t>(banks[b]);
      for (int k = 0; k < 4; ++k) bytes[4 * b + k] = static_cast<uint8_t>(bits >> (8 * k));
    }
    item.WriteHexValue(bytes, 4 * count, false);
    return;
  }

  interpolate = LoadFlag(item, "Interpolate", 1);
  // Four bytes of two hex digits make 8 characters a bank, so 4 banks need exactly 32. The test
  // comes before the read into the buffer; when it throws, the target part and interpolate are
  // already loaded but the banks are unchanged.
  if (item.value.GetLength() != 8 * count)
    throw MException(MString(), MString("Value doesn't have correct format."), 0);
  uint8_t bytes[4 * kBankSlots];
  item.ReadHexValueToBuffer(bytes, 4 * count, false);
  for (int32_t b = 0; b < count; ++b) {
    uint32_t bits = 0;
    for (int k = 0; k < 4; ++k) bits |= static_cast<uint32_t>(bytes[4 * b + k]) << (8 * k);
    // The four bytes can form any float, hence the limit. Slots from count onwards keep their
    // earlier values.
    banks[b] = static_cast<float>(LimitToUnit(std::bit_cast<float>(bits)));
  }
}

namespace {

// The position of a name is its enum value, which is also the case number in ApplyRangeMode: "Down
// only" is entry 3, like DownOnly.
const char* const kMAdapterRangeModeNames[] = {
    "Up and down", "Full range", "Up only", "Down only", "Interval",
};

constexpr MEnumTable kMAdapterRangeModeTable = {.names = kMAdapterRangeModeNames,
                                                .nameCount = 5,
                                                .count = 5,
                                                .emptyValue = 0,
                                                .missValue = 0,
                                                .missError = nullptr};

// Two entries for each of the five names; adding a name means changing this size and both counts
// in the table.
uint32_t gMAdapterRangeModeStorage[2 * 5];
constinit MEnumNameHash gMAdapterRangeModeNames(kMAdapterRangeModeTable, gMAdapterRangeModeStorage);

}  // namespace

const MEnumNameHash& MEnumDeclaration<MAdapterRangeMode>::Names() noexcept { return gMAdapterRangeModeNames; }
