#pragma once
// Whole-block operations on float blocks. None allocates; all may run on the
// audio thread. Counts of 0 or less do nothing.

#include <cstdint>

// mid = (left + right) · 0.5, side = (left − right) · 0.5. Any output may be
// the same block as an input.
void MidSideEncode(float* mid, float* side, const float* left, const float* right, int32_t n);
// left = mid + side, right = mid − side (no scaling). Any output may be the
// same block as an input.
void MidSideDecode(float* left, float* right, const float* mid, const float* side, int32_t n);

// Stretches src (srcLength values) onto dst (dstLength values) by linear
// interpolation, keeping both end points exactly. A one-value source or
// destination is a fill with src[0]. The blocks must not overlap.
void ResampleBlockLinear(float* dst, int32_t dstLength, const float* src, int32_t srcLength);

// dst = (src − min) / (max − min), mapping the block onto 0 … 1; nothing is
// written when the block is flat (max − min below 1e-20). dst may be src.
void NormalizeToUnitRange(float* dst, const float* src, int32_t n);
