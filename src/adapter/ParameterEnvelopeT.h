#pragma once
// Automation of a drawn envelope: X, Y, curvature and smoothness of its
// first five points (a block of 20; local 4p + k is quantity k of point p).
// Points the envelope does not have read 0, show no text and ignore writes.
//
//   ParameterEnvelopeBase_EnvelopeT: the object is the envelope itself; its
//     editor is the graph control, and viewRef points at the control that
//     shows the graph (repainted on refresh).
//   ParameterEnvelopeBase_GraphT: the object is an envelope graph (the
//     special record's object is its MEnvelopePresetBase interface), whose
//     envelope is automated; its editor is the graph editor control.
//   ParameterEnvelopeT over either: the 20 parameters, in the frame of
//     MParameterSpecialBlockT.
//
// Threads: as the other special wrappers (writes under the shape lock).

#include "adapter/MParameterSpecialBlockT.h"
#include "adapter/MWrapperEditorServices.h"
#include "adapter/ParameterSpecialMainBase.h"
#include "presets/MPresetBase.h"
#include "shapes/envelope/MEnvelope.h"

#include <cstdint>

template <class B>
class ParameterEnvelopeBase_EnvelopeT : public B {
 public:
  MEnvelope* GetEnvelope() const noexcept { return this->object; }
  // The graph whose change callbacks a write calls: the editor control.
  void* GetChangedGraph() const noexcept { return this->GetEditor(); }
  // GUI thread.
  void RepaintGraph();
  void ConnectEditor(MWrapperEditorServices& services, MObject* editor);

  MObject** viewRef = nullptr;  // the effect's graph control, null while it does not exist
};

template <class B>
class ParameterEnvelopeBase_GraphT : public B {
 public:
  MEnvelope* GetEnvelope() const noexcept { return this->object != nullptr ? this->object->GetEnvelope() : nullptr; }
  void* GetChangedGraph() const noexcept { return this->object; }
  void RepaintGraph();
  void ConnectEditor(MWrapperEditorServices& services, MObject* editor);
};

template <class B>
class ParameterEnvelopeT : public MParameterSpecialBlockT<ParameterEnvelopeT<B>, B> {
 public:
  static constexpr int32_t kPoints = 5;
  static constexpr int32_t kQuantities = 4;
  static constexpr int32_t kBlockSize = kPoints * kQuantities;

  double GetValue(int32_t local) override;
  MString GetName(int32_t local) override;
  MString GetValueText(int32_t local) override;
  MString GetValueTextFrom01(int32_t local, double v) override;
  double ParseValueText(int32_t local, const MString& text) override;
  // The points are not randomised, and the shape lock is not taken.
  void Randomize(double) override {}

 private:
  friend MParameterSpecialBlockT<ParameterEnvelopeT, B>;
  bool WriteValue(int32_t local, double v);
  // The graph's change callbacks hear of a write too.
  void NotifyStored(bool silent);
  void RefreshEditor() { this->RepaintGraph(); }
};

using ParameterEnvelopeOfEnvelope =
    ParameterEnvelopeT<ParameterEnvelopeBase_EnvelopeT<ParameterSpecialBase<MEnvelope>>>;
using ParameterEnvelopeOfGraph =
    ParameterEnvelopeT<ParameterEnvelopeBase_GraphT<ParameterSpecialBase<MEnvelopePresetBase>>>;

extern template class ParameterEnvelopeT<ParameterEnvelopeBase_EnvelopeT<ParameterSpecialBase<MEnvelope>>>;
extern template class ParameterEnvelopeT<ParameterEnvelopeBase_GraphT<ParameterSpecialBase<MEnvelopePresetBase>>>;
