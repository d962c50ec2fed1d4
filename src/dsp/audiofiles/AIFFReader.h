#pragma once
// Audio Interchange File Format (form type "AIFF" only): big-endian integer
// PCM from the "COMM" and "SSND" chunks.

#include <cstdint>

class MAudioData;
class MStream;

// Reads from the stream's position. Throws MException on failure.
void ReadAIFF(MAudioData& audio, MStream& stream);

// The 80-bit IEEE 754 extended float of the "COMM" rate (sign, 15-bit
// exponent, 64-bit mantissa with explicit integer bit); exponent 0x7FFF
// gives infinity.
double ExtendedToDouble(const uint8_t bytes[10]);
