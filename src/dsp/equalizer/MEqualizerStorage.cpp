// The stored form of a whole equalizer: bands, areas, auto-listen and the
// owner's corner filters.

#include "dsp/equalizer/MEqualizerBase.h"
#include "streams/xml/MXMLItem.h"

#include <cmath>
#include <cstdint>

namespace {

bool ReadSwitch(const MString& text) { return static_cast<uint8_t>(MString::ToInteger(text, 10)) != 0; }

double ClampX(double x, double fallback) {
  if (std::isnan(x)) return fallback;
  return x < MEqualizerBase::kMinX ? MEqualizerBase::kMinX : (x > MEqualizerBase::kMaxX ? MEqualizerBase::kMaxX : x);
}

// One corner: its frequency, written only when it differs from the end of
// the range it sits at, and its slope by name.
template <class SlopeNames>
void StoreCorner(MXMLItem& e, bool loading, const char* frequencyName, const char* typeName, double& x, double defaultX,
                 int32_t& slope) {
  const MString frequency(frequencyName);
  if (loading) {
    x = e.HasAttribute(frequency) ? ClampX(MString::ToDouble(e.GetAttribute()), defaultX) : defaultX;
  } else if (std::fabs(x - defaultX) >= 1e-50) {
    e.SetDoubleAttribute(frequency, x);
  } else {
    e.RemoveAttribute(frequency);
  }
  const MString type(typeName);
  if (!loading) {
    e.SetAttribute(type, MEnumNames<SlopeNames>::GetName(static_cast<SlopeNames>(slope)));
  } else if (e.HasAttribute(type)) {
    const int32_t parsed = static_cast<int32_t>(MEnumNames<SlopeNames>::ParseName(e.GetAttribute()));
    slope = parsed < 0 ? 0 : (parsed > MEqualizerBase::kMaxSlope ? MEqualizerBase::kMaxSlope : parsed);
  }
}

}  // namespace

void MEqualizerBase::Store(MXMLStoreContext& context) {
  if (context.current == nullptr) return;
  MXMLItem& e = *context.current;
  const bool loading = context.mode == 0;
  auto lock = LockBands();

  if (loading) {
    SetDefaultBands(true);
    for (int32_t i = 0; i < bands_.GetCount(); ++i) bands_[i]->enabled = false;
  }
  MXMLStoreContext graph(context.mode, e.GetOrAddSubItem(MString("Graph")));
  StoreBandList(graph, bands_, MString("point"));
  if (loading)
    for (int32_t i = 0; i < bands_.GetCount(); ++i) ClampBand(*bands_[i]);

  MXMLStoreContext areas(context.mode, e.GetOrAddSubItem(MString("Areas")));
  StoreAreas(areas, areas_);
  SetDefaultBands(false);

  const MString autoListen("AutoListenEnabled");
  if (loading)
    autoListen_ = e.HasAttribute(autoListen) && ReadSwitch(e.GetAttribute());
  else if (autoListen_)
    e.SetIntAttribute(autoListen, 1);
  else
    e.RemoveAttribute(autoListen);

  // The corner values belong to the owner, which hands them over for this
  // equalizer to show, edit and store.
  if (highPassCorner_ != nullptr)
    StoreCorner<MHighPassType>(e, loading, "HighPassF", "HighPassType", *const_cast<double*>(highPassCorner_), kMinX,
                               highPassSlope_);
  if (lowPassCorner_ != nullptr)
    StoreCorner<MLowPassType>(e, loading, "LowPassF", "LowPassType", *const_cast<double*>(lowPassCorner_), kMaxX,
                              lowPassSlope_);
}
