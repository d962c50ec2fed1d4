#pragma once
// Scales: values that wrap another value and change only the law between it
// and its position, so that a knob spends more of its travel on the low end.
// Texts, storage (under the inner value's name), range, clamping and
// discrete steps are the inner value's.
//
//   MValueScaleSqr: position = square root of the inner position.
//   MValueScalePower<4>: position = fourth root of the inner position.
//
// A scale that owns its inner value deletes it; one that does not needs the
// inner value to outlive it.

#include "values/MValue.h"

#include <cstdint>

class MValueScaleSqr : public MValue {
 public:
  MValueScaleSqr(MValue* inner, bool ownsInner) noexcept : inner_(inner), ownsInner_(ownsInner) {}
  ~MValueScaleSqr() override;

  MString ToString() override;
  void FromString(const MString& text) override;
  bool SetDefault() override;
  bool Save(MXMLItem& item) override;
  void Load(MXMLItem& item) override;
  void LoadProperties(MXMLItem& item) override;
  const MCharFilter::Interface& GetCharFilter() const override;
  MString GetText() override;
  MString FormatValue() const override;
  MContentRef CreateContentAt(double position) const override;
  bool SetText(const MString& text) override;
  // The inner value's SetText, converter and clamping included.
  bool ParseText(const MString& text) override;
  void Clamp() override;
  // Not scaled.
  bool StepAccelerated(int32_t steps, int32_t acceleration) override;
  // Moves the scaled position by steps / 1000.
  bool Step(int32_t steps) override;
  double GetNormalized() const override;
  bool SetNormalized(double position) override;
  int32_t GetStepCount() const override;
  MContentRef CreateStepContent(int32_t index) const override;
  bool SetStep(int32_t index) override;

  MValue* GetInner() const noexcept { return inner_; }
  bool OwnsInner() const noexcept { return ownsInner_; }

 protected:
  MValue* inner_;
  bool ownsInner_;
};

template <int N>
class MValueScalePower : public MValueScaleSqr {
  static_assert(N == 4, "the fourth-power law is the one instance");

 public:
  using MValueScaleSqr::MValueScaleSqr;

  MContentRef CreateContentAt(double position) const override;
  double GetNormalized() const override;
  bool SetNormalized(double position) override;
};

extern template class MValueScalePower<4>;
