#pragma once
// The signal generator as the modulation bases' oscillator shape: the
// generator itself is the "Shape" special parameter's object; the bases read
// its wave table per block and hand its rebuilds to the audio thread.
//
// Threads: as MModulationShape. Load, Save and the legacy setting run under
// the plug-in's lock (the loaders hold it), which Prepare makes the
// generator's lock too.

#include "adapter/base/MModulationShape.h"
#include "shapes/generator/MSignalGenerator.h"
#include "streams/xml/MXMLItem.h"

class MSignalGeneratorShape final : public MModulationShape {
 public:
  MShapeTableView GetTable() const override { return MShapeTableView{generator.GetWaveTable(), generator.LookupScale}; }
  bool RecalculateIfNeeded() override { return generator.RecalculateIfNeeded(); }
  void SetLockTarget(MSynchronizer* lock) override {
    generator.LockTarget = lock != nullptr ? lock : &generator.GeneratorLock;
  }
  void Save(MXMLItem& item) override { generator.Save(item); }
  void Load(MXMLItem& item) override { generator.Load(item); }
  double GetShapePosition() const override { return generator.ShapePosition; }
  void SetLegacyShape(double position) override {
    generator.ShapePosition = position;
    generator.EnvelopeDepth = 0.0;
    generator.Recalculate();
  }
  void* GetObject() override { return &generator; }

  // The special record's randomizer: a shape mixed from the generator's
  // randomizer presets.
  static void RandomizeFromPresets(void* object) {
    static_cast<MSignalGenerator*>(object)->GetPresetManager().RandomizeFromPresets();
  }

  MSignalGenerator generator;
};
