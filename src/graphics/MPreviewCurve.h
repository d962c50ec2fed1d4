#pragma once
// The drawing half of the envelope preview (the shapes' editor half samples
// the envelope and hands the values here, so any value curve can use it): a
// double-precision polyline across the
// drawer through columns 1 to w and rows 0 (maxY) to h (minY), where w and
// h are the drawer's width and height less 2, in the drawer's colour 1.

#include "values/MColorOp.h"

#include <cstdint>

class MDrawer;

// w and h as the curve uses them; nothing is to be drawn when either is
// below 1.
int32_t PreviewCurveWidth(const MDrawer& drawer);
int32_t PreviewCurveHeight(const MDrawer& drawer);

// values holds PreviewCurveWidth(drawer) samples.
void DrawPreviewCurve(MDrawer& drawer, const double* values, double minY, double maxY, MColorOp op);
