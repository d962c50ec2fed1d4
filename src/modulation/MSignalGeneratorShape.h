#pragma once
// The signal generator as the modulation bases' oscillator shape: the
// generator itself is the "Shape" special parameter's object; the bases read
// the table it plays per block, and its rebuilds run on other threads.
//
// Threads: as MModulationShape. The generator keeps its own lock, which the
// audio thread never takes. Load and the legacy setting copy the generator
// under it, read and rebuild the copy outside it, and copy the result back
// under it; the audio thread takes the copied table at its next block.

#include "foundation/MException.h"
#include "modulation/MModulationShape.h"
#include "shapes/generator/MSignalGenerator.h"
#include "streams/xml/MXMLItem.h"

#include <atomic>
#include <memory>

class MSignalGeneratorShape final : public MModulationShape {
 public:
  MShapeTableView GetTable() const override {
    return MShapeTableView{generator.GetPlayedTable(), generator.GetPlayedLookupScale()};
  }
  bool RecalculateIfNeeded() override { return generator.RecalculateIfNeeded(); }
  void Settle() override { generator.Settle(); }
  // Written only when it changes: rebuilds on other threads read it.
  void SetLockTarget(MSynchronizer* lock) override {
    MSynchronizer* target = lock != nullptr ? lock : &generator.GeneratorLock;
    if (generator.LockTarget != target) generator.LockTarget = target;
  }
  void Save(MXMLItem& item) override { generator.Save(item); }
  // The staged builds are only swapped under stagingLock_, which is taken
  // last and alone: two loads on two threads may stage at once.
  void Stage(MXMLItem& item) override {
    Unstage();
    std::unique_ptr<MSignalGenerator> built;
    try {
      built = Detach();
      built->Load(item);
      // A change pending in the copy is rebuilt now, as the preparation
      // after the load would rebuild it under the lock: the build is the
      // copy's own, and what it publishes is what Publish copies.
      built->RebuildPending(true);
    } catch (const MException&) {
      // Load meets the same fault again and reports it.
      return;
    }
    MLockGuard guard(stagingLock_);
    staged_.swap(built);
    stagedFor_ = &item;
  }
  void Load(MXMLItem& item) override {
    std::unique_ptr<MSignalGenerator> built;
    {
      MLockGuard guard(stagingLock_);
      if (stagedFor_ == &item) built = std::move(staged_);
      stagedFor_ = nullptr;
    }
    if (built == nullptr) {
      built = Detach();
      built->Load(item);
      Publish(*built);
      return;
    }
    Publish(*built);
    // Freed by Unstage, outside the lock the caller holds.
    MLockGuard guard(stagingLock_);
    spent_.swap(built);
  }
  void Unstage() override {
    std::unique_ptr<MSignalGenerator> staged, spent;
    MLockGuard guard(stagingLock_);
    staged_.swap(staged);
    spent_.swap(spent);
    stagedFor_ = nullptr;
  }
  // Read whole: automation writes it on other threads.
  double GetShapePosition() const override {
    return std::atomic_ref<double>(const_cast<double&>(generator.ShapePosition)).load(std::memory_order_relaxed);
  }
  void SetLegacyShape(double position) override {
    std::unique_ptr<MSignalGenerator> built = Detach();
    built->ShapePosition = position;
    built->EnvelopeDepth = 0.0;
    built->Recalculate();
    Publish(*built);
  }
  void* GetObject() override { return &generator; }

  // The special record's randomizer: a shape mixed from the generator's
  // randomizer presets.
  static void RandomizeFromPresets(void* object) {
    static_cast<MSignalGenerator*>(object)->GetPresetManager().RandomizeFromPresets();
  }

  MSignalGenerator generator;

 private:
  // A copy with a lock of its own, to be changed outside the plug-in's.
  std::unique_ptr<MSignalGenerator> Detach() {
    return std::make_unique<MSignalGenerator>(generator, generator.LockTarget);
  }
  void Publish(const MSignalGenerator& built) {
    MLockGuard guard(generator.LockTarget);
    generator = built;
  }

  // A load's build made before the plug-in's lock, for that element.
  MLock stagingLock_;
  std::unique_ptr<MSignalGenerator> staged_;
  const MXMLItem* stagedFor_ = nullptr;
  std::unique_ptr<MSignalGenerator> spent_;
};
