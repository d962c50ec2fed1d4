#pragma once
// The frequency of note 60 (C5 in this system's naming): 440 · 2^0.25 Hz,
// about 523.2511 Hz, so 440 Hz is note 57. Notes convert as
// f = ReferencePitchC5 · 2^((n − 60) / 12) and n = 12 · log2(f / ReferencePitchC5) + 60.
// Computed once when the library loads; read-only afterwards, from any thread.

extern const double ReferencePitchC5;
