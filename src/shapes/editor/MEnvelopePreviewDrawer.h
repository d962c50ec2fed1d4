#pragma once
// The drawing of the envelope preview (MEnvelope::DrawPreviewCurve): the
// envelope computed across the drawer's width, drawn as a preview curve.
//
// Threads: InstallEnvelopePreviewDrawer before the first preview (or in a
// test's set-up); the drawing on the GUI thread.

#include "shapes/envelope/MEnvelopePreviewDrawing.h"

class MEnvelopePreviewDrawer final : public MEnvelopePreviewDrawing {
 public:
  void DrawPreviewCurve(const MEnvelope& envelope, MDrawer& drawer, MColorOp op) override;
};

// Installs the drawer once per process; later calls change nothing.
void InstallEnvelopePreviewDrawer();
