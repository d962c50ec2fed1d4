#pragma once
// Loops over blocks of 32-bit floats, each in an SSE and a generic version.
// The dispatching kernels choose by ProcessorFeatureFlags::SSE on every call;
// both versions give the same element-wise results (only the rounding order
// of the SSE sum differs). Counts of 0 or less do nothing. Audio thread:
// nothing here allocates, locks or keeps a pointer past the call.

#include <cstdint>

// Dispatching kernels.
void ScaleVector(float* dst, const float* src, int32_t n, float g);      // dst = g * src
void ScaleFloats(float* x, int32_t n, float g);                          // x *= g
void AddScaledFloats(float* dst, const float* src, int32_t n, float g);  // dst += g * src
void MixFloats(float* dst, const float* a, float ga, const float* b, float gb, int32_t n);
// Gain g and balance b (-1 left .. +1 right) as a stereo matrix that moves
// part of one input into the other output. Outputs may be the inputs.
void ApplyStereoBalance(float* outL, float* outR, const float* inL, const float* inR, int32_t n, float gain,
                        float balance);
// dst[i] = (g + i * step) * src[i], the gain accumulated by repeated addition.
void CopyWithGainRamp(float* dst, const float* src, int32_t n, float g, float step);
void ConvertInt32ToFloat(float* dst, const int32_t* src, int32_t n, float scale);

// Element-wise kernels with their generic counterparts.
void MultiplyFloats(float* dst, const float* a, const float* b, int32_t n);  // dst = a * b
// Clamps in place: a value above high becomes high, then one below low
// becomes low. Callers pass low <= high.
void ClampFloats(float* x, int32_t n, float low, float high);
float SumFloats(const float* x, int32_t n);
// The largest magnitude; 0 for n < 1.
float AbsMaxFloats(const float* x, int32_t n);

// The SSE kernels, also called directly by code that tests the flag itself.
void ScaleFloatsSSE(float* x, int32_t n, float g);
void CopyScaledFloatsSSE(float* dst, const float* src, int32_t n, float g);
void AddScaledFloatsSSE(float* dst, const float* src, int32_t n, float g);
void MultiplyFloatsSSE(float* dst, const float* a, const float* b, int32_t n);
void MixFloatsSSE(float* dst, const float* a, float ga, const float* b, float gb, int32_t n);
void StereoMatrixSSE(float* outL, float* outR, const float* inL, const float* inR, int32_t n, float cLL, float cRL,
                     float cLR, float cRR);
void ClampFloatsSSE(float* x, int32_t n, float lo, float hi);
// Four partial sums, one per vector lane; unaligned head and tail elements go
// into lane 0; the result is (s0 + s2) + (s1 + s3).
void SumFloatsSSE(const float* x, int32_t n, float* out);
// Needs n >= 4.
void AbsMaxFloatsSSE(const float* x, int32_t n, float* out);
