#pragma once
// Ramps of host-automated parameters across a long block: a value that
// jumped since the last block moves linearly from its previous value, one
// step per sub-block, written as the parameter's modulated value so that
// the host's value stays untouched; at the end of the block the modulated
// state is dropped and the host's value stands. Only parameters flagged as
// interpolated are visited.
//
// Threads: the table is built with the plug-in's parameter blocks (GUI or
// set-up thread, not while processing); Prepare, Process and Finish run on
// the audio thread, never allocate and never throw.

#include <cstdint>

#include "foundation/MList.h"

class MParameterInterpolation {
 public:
  // The parameter blocks as the ramps reach them (the plug-in's automation
  // adapters). Values are normalised 0 .. 1; writes are silent.
  class Target {
   public:
    virtual double GetValue(int32_t block, int32_t local) = 0;
    virtual void SetModulated(int32_t block, int32_t local, bool modulated) = 0;
    virtual void SetValue(int32_t block, int32_t local, double value) = 0;
    // Recomputes the effect's parameters after a pass over the list.
    virtual void UpdateEffectParameters() = 0;

   protected:
    ~Target() = default;
  };

  struct Record {
    int32_t block = 0;  // the automation adapter's index in the plug-in
    int32_t local = 0;  // the parameter's index within that adapter
    double previous = 0.0;
    double target = 0.0;
    double current = 0.0;
    double increment = 0.0;
    bool interpolated = false;
    bool ramping = false;
  };

  // Changes smaller than this jump with the block.
  static constexpr double kThreshold = 1e-5;

  // --- table, while not processing ------------------------------------------
  void Clear();
  // Appends the record of the next parameter in global order.
  void Add(int32_t block, int32_t local, bool interpolated);
  // The next Prepare only takes a snapshot (set at construction).
  void Restart() { restart_ = true; }

  int32_t GetCount() const { return records_.GetCount(); }
  const Record& GetRecord(int32_t index) const { return records_[index]; }
  int32_t GetInterpolatedCount() const { return interpolated_.GetCount(); }

  // --- audio thread ----------------------------------------------------------
  // True when parameters ramp over the n samples of this block; then the
  // ramps have been started.
  bool Prepare(Target& target, int32_t n) noexcept;
  // After a sub-block of m samples other than the last.
  void Process(Target& target, int32_t m) noexcept;
  // After the last sub-block of a block that Prepare answered true for.
  void Finish(Target& target) noexcept;

 private:
  MList<Record> records_;
  MList<int32_t> interpolated_;
  bool restart_ = true;
};
