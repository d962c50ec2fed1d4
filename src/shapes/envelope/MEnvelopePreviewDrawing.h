#pragma once
// What MEnvelope::DrawPreviewCurve asks of the shapes' editor half
// (shapes/editor), which installs an implementation; while none is
// installed the preview draws nothing.
//
// Threads: GUI thread.

#include "values/MColorOp.h"

class MDrawer;
class MEnvelope;

class MEnvelopePreviewDrawing {
 public:
  virtual ~MEnvelopePreviewDrawing() = default;

  virtual void DrawPreviewCurve(const MEnvelope& envelope, MDrawer& drawer, MColorOp op) = 0;

  // The installed drawing; null while there is no editor half.
  static MEnvelopePreviewDrawing*& Installed() {
    static MEnvelopePreviewDrawing* drawing = nullptr;
    return drawing;
  }
};
