/*
 * Forwards text, storage, clamping and discrete steps to the inner value and bends only the
 * position. The position-taking methods raise the outer position to the law's power on the way in,
 * and GetNormalized takes the matching root on the way out. The two directions must stay inverses,
 * or a knob would jump when its own position is written back.
 */
#include "values/MValueScale.h"

#include <cmath>

namespace {

// Inner positions below 0 (a logarithmic law below its range) have no root.
double NonNegative(double q) noexcept { return q > 0.0 ? q : 0.0; }

}  // namespace

MValueScaleSqr::~MValueScaleSqr() {
  if (ownsInner_) delete inner_;
}

MString MValueScaleSqr::ToString() { return inner_->ToString(); }

void MValueScaleSqr::FromString(const MString& text) { inner_->FromString(text); }

bool MValueScaleSqr::SetDefault() { return inner_->SetDefault(); }

bool MValueScaleSqr::Save(MXMLItem& item) { return inner_->Save(item); }

void MValueScaleSqr::Load(MXMLItem& item) { inner_->Load(item); }

void MValueScaleSqr::LoadProperties(MXMLItem& item) { inner_->LoadProperties(item); }

const MCharFilter::Interface& MValueScaleSqr::GetCharFilter() const { return inner_->GetCharFilter(); }

MString MValueScaleSqr::GetText() { return inner_->GetText(); }

MString MValueScaleSqr::FormatValue() const { return inner_->GetText(); }

MContentRef MValueScaleSqr::CreateContentAt(double position) const {
  return inner_->CreateContentAt(position * position);
}

bool MValueScaleSqr::SetText(const MString& text) { return inner_->SetText(text); }

bool MValueScaleSqr::ParseText(const MString& text) { return inner_->SetText(text); }

void MValueScaleSqr::Clamp() { inner_->Clamp(); }

bool MValueScaleSqr::StepAccelerated(int32_t steps, int32_t acceleration) {
  return inner_->StepAccelerated(steps, acceleration);
}

bool MValueScaleSqr::Step(int32_t steps) {
  // Starts from the bent position: inner 0.25 reads as 0.5, ten steps give 0.51, and SetNormalized
  // stores 0.2601. Both calls are virtual, so the fourth-power scale steps by its own law.
  double position = GetNormalized() + steps * 0.001;
  // Written as a negated comparison so that NaN also becomes 0.
  if (!(position > 0.0)) position = 0.0;
  if (position > 1.0) position = 1.0;
  return SetNormalized(position);
}

double MValueScaleSqr::GetNormalized() const { return std::sqrt(NonNegative(inner_->GetNormalized())); }

bool MValueScaleSqr::SetNormalized(double position) { return inner_->SetNormalized(position * position); }

int32_t MValueScaleSqr::GetStepCount() const { return inner_->GetStepCount(); }

MContentRef MValueScaleSqr::CreateStepContent(int32_t index) const { return inner_->CreateStepContent(index); }

bool MValueScaleSqr::SetStep(int32_t index) { return inner_->SetStep(index); }

template <int N>
MContentRef MValueScalePower<N>::CreateContentAt(double position) const {
  return this->inner_->CreateContentAt(std::pow(position, N));
}

template <int N>
double MValueScalePower<N>::GetNormalized() const {
  // Inner 0.0625 gives position 0.5, which SetNormalized turns back into 0.0625.
  return std::pow(NonNegative(this->inner_->GetNormalized()), 1.0 / N);
}

template <int N>
bool MValueScalePower<N>::SetNormalized(double position) {
  return this->inner_->SetNormalized(std::pow(position, N));
}

template class MValueScalePower<4>;
