#pragma once
// The follower's drawn attack and release curves: the shape's x is the
// distance between the input and the level, its y a speed factor that
// enters squared. Each step returns the new level; k is the follower's
// per-sample coefficient (0 <= k < 1).
//
// Audio thread: one cursor lookup per sample, no allocation. The shape
// computer's cursor moves, so a computer serves one follower at a time.

class MEnvelopeComputer;

// Linear domain: s + (x - s) g, and s - (s - x) g.
double ShapedAttackStepLinear(MEnvelopeComputer& attackShape, double s, double x, double k) noexcept;
double ShapedReleaseStepLinear(MEnvelopeComputer& releaseShape, double s, double x, double k) noexcept;
// Logarithmic domain: exp(log(s) (1 - g) + log(x) g); s and x must be
// above zero.
double ShapedAttackStepLog(MEnvelopeComputer& attackShape, double s, double x, double k) noexcept;
double ShapedReleaseStepLog(MEnvelopeComputer& releaseShape, double s, double x, double k) noexcept;
