#pragma once
// The framework's own audio format ("qaf"): a 60-byte little-endian header
// ("QAF1", rate, channels, length, amplitude) and 32-bit integer samples
// stored channel by channel, each v standing for v * amplitude / 2147483647.

class MAudioData;
class MStream;

// Reads from the stream's position. Throws MException "Invalid file
// contents. ..." on failure.
void ReadQAF(MAudioData& audio, MStream& stream);
