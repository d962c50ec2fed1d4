#pragma once
// The oscillator shape as the modulation bases use it: a periodic wave table
// read by phase, a pending recalculation the audio thread consumes once per
// block, the lock that guards shape changes, and its storage.
//
// MShapeTableView is the table as the per-sample code reads it: 8192 points
// plus a copy of the first, linear interpolation in single precision.
//
// MSignalGeneratorShape (MSignalGeneratorShape.h) is the one the bases make.
//
// Threads: RecalculateIfNeeded and GetTable on the audio thread (under the
// plug-in's lock); the storage operations on the GUI thread. Rebuilds never
// run on the audio thread: RecalculateIfNeeded takes a table built
// elsewhere.

#include "foundation/threads/MLock.h"

#include <cstdint>

class MXMLItem;

struct MShapeTableView {
  static constexpr int32_t kTableLength = 8192;

  const float* table = nullptr;       // kTableLength + 1 entries
  double lookupScale = kTableLength;  // table points per cycle (ValueAtScaled)

  // (1 - f) table[j] + f table[j + 1] at s table points, j = the whole part
  // modulo the length, f the fraction in single precision. s >= 0; a
  // position that is negative, not a number or far off reads point 0.
  static double Interpolate(const float* table, double s) {
    if (!(s >= 0.0 && s < 1e15)) s = 0.0;
    const int64_t i = static_cast<int64_t>(s);
    const int64_t j = i % kTableLength;
    const float f = static_cast<float>(s - static_cast<double>(i));
    return (1.0f - f) * table[j] + f * table[j + 1];
  }
  double ValueAt(double phase) const { return Interpolate(table, kTableLength * phase); }
  double ValueAtScaled(double phase) const { return Interpolate(table, phase * lookupScale); }
};

class MModulationShape {
 public:
  virtual ~MModulationShape() = default;

  // Audio thread: the table in force; valid until the next recalculation.
  virtual MShapeTableView GetTable() const = 0;
  // Audio thread: takes the table of a change built since the last block;
  // true when it did.
  virtual bool RecalculateIfNeeded() = 0;
  // Set-up, while no block runs: a change still being rebuilt elsewhere is
  // finished now, so the first block plays it.
  virtual void Settle() {}
  // The lock shape changes take (null: the shape's own).
  virtual void SetLockTarget(MSynchronizer* lock) = 0;
  // GUI thread: the shape's own settings element. Load and SetLegacyShape
  // read and build outside the lock and publish the result under it, so
  // the audio thread's try finds the lock free but for a short copy; a
  // Load that fails leaves the shape as it was.
  virtual void Save(MXMLItem& item) = 0;
  // The same for a tree that is only written out (MWrittenOnlySave): may
  // put an element written before in the item's place instead. A document
  // that repeats such an element may hand it to Stage and Load unread.
  virtual void SaveWritten(MXMLItem& item) { Save(item); }
  virtual void Load(MXMLItem& item) = 0;
  // A settings load, before it takes the plug-in's lock: builds what
  // Load(item) of the same element then only publishes (or notes that the
  // element changes nothing). Unstage, after the lock, frees what the build
  // left (also when Load never came).
  virtual void Stage(MXMLItem& /*item*/) {}
  virtual void Unstage() {}
  // The shape position stored as "value"; setting it from an old preset
  // also clears the envelope depth.
  virtual double GetShapePosition() const = 0;
  virtual void SetLegacyShape(double position) = 0;
  // The object the "Shape" special record exposes to wrappers and editors.
  virtual void* GetObject() = 0;

  // True for MSignalGeneratorShape (a final class), whose table the audio
  // thread reads without a virtual call.
  bool IsSignalGenerator() const noexcept { return signalGenerator_; }

 protected:
  bool signalGenerator_ = false;
};
