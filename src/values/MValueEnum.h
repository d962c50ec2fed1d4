#pragma once
// The value of an int variable holding an enumeration value, over the
// enumeration's name table (MEnumNameHash.h). Stored by name: ToString is
// GetText and FromString is SetText, so a text converter, when set, stores
// and loads too. One discrete step per name.
//
//   int mode = 0;
//   MValueEnum<MAdapterRangeMode> value(&mode);
//   value.SetText("up only");  // mode == 2
//
// The enumerations whose name lookup throws on a miss (MColorOp,
// MAlignment) have no value type; should one be used, an unknown name
// changes nothing.

#include "foundation/MEnumNameHash.h"
#include "foundation/MException.h"
#include "streams/xml/MXMLItem.h"
#include "values/MValue.h"

#include <cmath>
#include <cstdint>
#include <limits>

template <class E>
class MValueEnum : public MValue {
 public:
  // Clamps the variable to 0..N - 1; the default is the clamped value.
  explicit MValueEnum(const MValueLink<int>& link) : link_(link) {
    int v = *link_.target;
    if (v < 0) v = 0;
    if (v > GetCount() - 1) v = GetCount() - 1;
    link_.hasValue = true;
    *link_.target = v;
    default_ = v;
  }

  // The enumeration's name functions. A value must lie in the table; an
  // empty or unknown name gives the enumeration's empty-text or miss value.
  static MString GetName(E value) noexcept { return MEnumNames<E>::GetName(value); }
  static E ParseName(const MString& text) { return MEnumNames<E>::ParseName(text); }
  using MStorable::GetName;
  // N, the values the name lookup knows.
  static int32_t GetCount() noexcept { return MEnumDeclaration<E>::Names().GetTable().count; }

  MString ToString() override { return GetText(); }
  void FromString(const MString& text) override { SetText(text); }
  bool SetDefault() override {
    bool changed = Store(default_);
    Clamp();
    return changed;
  }
  // "id", "default" and "value" (as names), then Clamp.
  void LoadProperties(MXMLItem& item) override {
    MValue::LoadProperties(item);
    int parsed = 0;
    bool hasDefault = item.HasAttribute("default");
    if (hasDefault && Parse(item.GetAttribute(), parsed)) {
      default_ = parsed;
      Store(parsed);
    }
    if (item.HasAttribute("value") && Parse(item.GetAttribute(), parsed)) {
      Store(parsed);
      if (!hasDefault) default_ = parsed;
    }
    Clamp();
  }
  const MCharFilter::Interface& GetCharFilter() const override { return MCharFilter::AllFilter::Instance(); }
  MString FormatValue() const override { return GetName(static_cast<E>(GetValue())); }
  MContentRef CreateContentAt(double position) const override {
    return TextContent(GetName(static_cast<E>(ValueAt(position))));
  }
  std::vector<MString> GetNames() const override {
    std::vector<MString> names;
    for (int32_t i = 0; i < GetCount(); ++i) names.push_back(GetName(static_cast<E>(i)));
    return names;
  }
  // No clamping here; SetText clamps afterwards.
  bool ParseText(const MString& text) override {
    int parsed = 0;
    return Parse(text, parsed) && Store(parsed);
  }
  void Clamp() override {
    int& v = *link_.target;
    if (v < 0) {
      v = 0;
      link_.hasValue = true;
    } else if (v > GetCount() - 1) {
      v = GetCount() - 1;
      link_.hasValue = true;
    }
  }
  bool StepAccelerated(int32_t steps, int32_t) override { return Step(steps); }
  bool Step(int32_t steps) override {
    int before = *link_.target;
    Store(Saturate(static_cast<double>(before) + steps));
    Clamp();
    return *link_.target != before;
  }
  double GetNormalized() const override {
    return GetCount() < 2 ? 0.0 : static_cast<double>(GetValue()) / (GetCount() - 1);
  }
  bool SetNormalized(double position) override {
    bool changed = Store(ValueAt(position));
    Clamp();
    return changed;
  }
  int32_t GetStepCount() const override { return GetCount(); }
  MContentRef CreateStepContent(int32_t index) const override { return TextContent(GetName(static_cast<E>(index))); }
  // Stores the index as given, without clamping.
  bool SetStep(int32_t index) override { return Store(index); }

  int GetValue() const noexcept { return *link_.target; }
  const MValueLink<int>& GetLink() const noexcept { return link_; }
  int GetDefaultValue() const noexcept { return default_; }
  void SetDefaultValue(int value) noexcept { default_ = value; }

 private:
  static int Saturate(double x) noexcept {
    if (!(x == x)) return 0;
    if (x >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (x <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(x);
  }
  static int ValueAt(double position) noexcept { return Saturate(std::trunc((GetCount() - 1) * position + 0.5)); }
  static bool Parse(const MString& text, int& value) {
    try {
      value = static_cast<int>(ParseName(text));
      return true;
    } catch (const MException&) {
      return false;
    }
  }
  bool Store(int value) noexcept {
    bool changed = *link_.target != value;
    *link_.target = value;
    link_.hasValue = true;
    return changed;
  }

  MValueLink<int> link_;
  int default_;
};
