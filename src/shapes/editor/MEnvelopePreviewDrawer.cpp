/*
 * Samples an envelope once per pixel column and hands the values to the shared preview curve
 * drawing, through an object that is installed for the whole process.
 */
#include "shapes/editor/MEnvelopePreviewDrawer.h"

#include "graphics/MPreviewCurve.h"
#include "shapes/envelope/MEnvelope.h"
#include "shapes/envelope/MEnvelopeComputer.h"

#include <vector>

void MEnvelopePreviewDrawer::DrawPreviewCurve(const MEnvelope& envelope, MDrawer& drawer, MColorOp op) {
  const int32_t w = PreviewCurveWidth(drawer);
  // Also keeps the vector's size and the division by w valid.
  if (w <= 0 || PreviewCurveHeight(drawer) <= 0) return;
  MEnvelopeComputer computer;
  computer.SetEnvelope(envelope);
  std::vector<double> values(static_cast<size_t>(w));
  computer.ComputeBlock(values.data(), envelope.MinX, (envelope.MaxX - envelope.MinX) / w, w);
  ::DrawPreviewCurve(drawer, values.data(), envelope.MinY, envelope.MaxY, op);
}

void InstallEnvelopePreviewDrawer() {
  // Static, because Installed() keeps only its address.
  static MEnvelopePreviewDrawer drawer;
  MEnvelopePreviewDrawing::Installed() = &drawer;
}
