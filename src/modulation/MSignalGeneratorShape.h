#pragma once
// The signal generator as the modulation bases' oscillator shape: the
// generator itself is the "Shape" special parameter's object; the bases read
// the table it plays per block, and its rebuilds run on other threads.
//
// Threads: as MModulationShape. The generator keeps its own lock, which the
// audio thread never takes. Load and the legacy setting copy the settings
// under it, read and rebuild the copy outside it, and copy the result back
// under it; the audio thread takes the copied table at its next block. A
// load of the element the shape loaded last, onto the settings that load
// left, copies and rebuilds nothing; nor does a load that leaves every
// setting as it is (a rebuild of them still pending stays the worker's).

#include "foundation/MException.h"
#include "modulation/MModulationShape.h"
#include "shapes/generator/MSignalGenerator.h"
#include "streams/xml/MXMLItem.h"

#include <atomic>
#include <cstdint>
#include <memory>

class MSignalGeneratorShape final : public MModulationShape {
 public:
  MSignalGeneratorShape() noexcept { signalGenerator_ = true; }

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
  // An empty element of a shape whose settings still match the record of
  // its last such save takes that save's written form; otherwise it is
  // saved afresh and, when the settings held still while it was, its
  // written form kept with the record.
  void SaveWritten(MXMLItem& item) override {
    if (!IsBlank(item)) {
      generator.Save(item);
      return;
    }
    std::unique_ptr<MSignalGenerator::LoadRecord> record;
    int32_t preset = 0;
    {
      MLockGuard guard(generator.LockTarget);
      if (IsWrittenFormCurrentLocked(item.name)) {
        item.SetWrittenForm(written_);
        return;
      }
      if (generator.HasNothingPending()) {
        record = std::make_unique<MSignalGenerator::LoadRecord>();
        record->Take(generator);
        preset = generator.GetPresetManager().GetCurrentPreset();
      }
    }
    generator.Save(item);
    if (record == nullptr) return;
    std::shared_ptr<const MXMLWrittenElement> form;
    try {
      form = std::make_shared<MXMLWrittenElement>(item, item.name, MString("utf-8"));
    } catch (const MException&) {
      // The document's writer reports what is wrong with the tree.
      return;
    }
    // The previous form and record go with the locals, outside the lock.
    std::shared_ptr<const MXMLWrittenElement> previous;
    MLockGuard guard(generator.LockTarget);
    previous.swap(written_);
    if (!IsSavedAsLocked(*record, preset)) return;
    written_.swap(form);
    writtenRecord_.swap(record);
    writtenPreset_ = preset;
    writtenName_ = item.name;
  }
  // Builds the load outside every lock, or, for an element that would
  // change nothing, only notes that. The staged builds are only swapped
  // under stagingLock_, which is taken last and alone: two loads on two
  // threads may stage at once.
  void Stage(MXMLItem& item) override {
    Unstage();
    std::unique_ptr<Staged> stage;
    {
      MLockGuard guard(generator.LockTarget);
      if (IsRepeatedLoadLocked(item)) {
        stage = std::make_unique<Staged>();
        stage->loads = loads_;
      }
    }
    if (stage == nullptr) {
      try {
        stage = Build(item);
      } catch (const MException&) {
        // Load meets the same fault again and reports it.
        return;
      }
    }
    MLockGuard guard(stagingLock_);
    staged_.swap(stage);
    stagedFor_ = &item;
  }
  // Publishes the build staged for this element; without one (or when the
  // shape changed since it was staged) loads here. A load of an element
  // onto the settings its last load left publishes nothing: the same build
  // would replace the same table.
  void Load(MXMLItem& item) override {
    std::unique_ptr<Staged> stage;
    {
      MLockGuard guard(stagingLock_);
      if (stagedFor_ == &item) stage = std::move(staged_);
      stagedFor_ = nullptr;
    }
    if (stage != nullptr && stage->built == nullptr && TakeNoteLocked(*stage)) return;
    const bool staged = stage != nullptr && stage->built != nullptr;
    if (!staged) {
      {
        MLockGuard guard(generator.LockTarget);
        if (IsRepeatedLoadLocked(item)) {
          generator.RepeatLoad();
          return;
        }
      }
      stage = Build(item);
      if (stage->built == nullptr) {
        if (TakeNoteLocked(*stage)) return;
        // Changed since: built in full.
        std::shared_ptr<const MXMLWrittenElement> form = std::move(stage->form);
        stage = Build(item, false);
        stage->form = std::move(form);
      }
    }
    {
      MLockGuard guard(generator.LockTarget);
      generator.AdoptLoad(*stage->built);
      // The stage takes the previous record along, to be freed with it.
      record_.swap(stage->record);
      loaded_.swap(stage->element);
      loadedForm_.swap(stage->form);
      ++loads_;
    }
    if (!staged) return;
    // Freed by Unstage, outside the lock the caller holds.
    MLockGuard guard(stagingLock_);
    spent_.swap(stage);
  }
  void Unstage() override {
    std::unique_ptr<Staged> staged, spent;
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
  // A load's build, or (built null) the note that it changes nothing.
  struct Staged {
    std::unique_ptr<MSignalGenerator> built;
    std::unique_ptr<MXMLItem> element;  // a copy of what was loaded
    // Built: the settings the build left. Not built, for a load that
    // changes no setting: the settings it found (and leaves).
    std::unique_ptr<MSignalGenerator::LoadRecord> record;
    uint64_t loads = 0;  // loads_ when the note was taken
    // The form written before that the element was read from, if any.
    std::shared_ptr<const MXMLWrittenElement> form;
  };

  // Under the generator's lock, for a note (built null): whether the load
  // it stands for still changes nothing; if so it is done, as a load that
  // leaves the table as it is.
  bool TakeNoteLocked(Staged& stage) {
    MLockGuard guard(generator.LockTarget);
    if (stage.loads != loads_) return false;
    if (stage.record == nullptr) {
      // An element loaded before onto the settings it left.
      if (!IsAsLastLoadLeftLocked()) return false;
      generator.RepeatLoad();
      return true;
    }
    // A rebuild of these settings still pending stays the rebuild
    // worker's, as it would without the load.
    if (generator.AnalysisPending.load() || !stage.record->Matches(generator)) return false;
    generator.RepeatLoad();
    record_.swap(stage.record);
    loaded_.swap(stage.element);
    loadedForm_.swap(stage.form);
    ++loads_;
    return true;
  }

  // Under the generator's lock: the element is the one loaded last, and
  // the generator is still as that load left it.
  // An element a save put in place and that stays unread (its written
  // form) is that one when the last load read it from the same form.
  bool IsRepeatedLoadLocked(const MXMLItem& item) const {
    if (loaded_ == nullptr || !IsAsLastLoadLeftLocked()) return false;
    if (item.GetWrittenForm() != nullptr) return item.GetWrittenForm() == loadedForm_.get();
    return loaded_->IsSameAs(item);
  }
  // Under the generator's lock: its settings are those the last load left,
  // with its table built from them.
  bool IsAsLastLoadLeftLocked() const {
    return record_ != nullptr && generator.HasNothingPending() && record_->Matches(generator);
  }
  // An element a save fills as a fresh one.
  static bool IsBlank(const MXMLItem& item) {
    return item.GetAttributeCount() == 0 && item.GetSubItemCount() == 0 && item.value.GetLength() == 0 &&
           item.GetWrittenForm() == nullptr;
  }
  // Under the generator's lock: a save of the settings as they are would
  // write what the record and preset index were taken from, with nothing
  // pending that could change them.
  bool IsSavedAsLocked(const MSignalGenerator::LoadRecord& record, int32_t preset) {
    return generator.HasNothingPending() && generator.GetPresetManager().GetCurrentPreset() == preset &&
           record.Matches(generator);
  }
  // Under the generator's lock: the written form is such a save into an
  // empty element of that name.
  bool IsWrittenFormCurrentLocked(const MString& name) {
    return written_ != nullptr && name == writtenName_ && IsSavedAsLocked(*writtenRecord_, writtenPreset_);
  }
  // A load built in a generator of its own from the settings of the moment;
  // the generator's lock is held only for taking them. Throws what the
  // load throws.
  // A load that would leave every setting as it is gives a note (built
  // null) instead, unless mayNote is false: the table is built from them,
  // or its rebuild is on its way.
  std::unique_ptr<Staged> Build(MXMLItem& item, bool mayNote = true) {
    auto stage = std::make_unique<Staged>();
    if (item.GetWrittenForm() != nullptr) {
      stage->form = item.ShareWrittenForm();
      item.ReadWrittenForm();
    }
    stage->built = MSignalGenerator::MakeStaging();
    MSignalGenerator& built = *stage->built;
    auto found = std::make_unique<MSignalGenerator::LoadRecord>();
    bool settled = false;
    {
      MLockGuard guard(generator.LockTarget);
      built.TakeSettingsFrom(generator);
      settled = mayNote && !generator.AnalysisPending.load();
      if (settled) found->Take(generator);
      stage->loads = loads_;
    }
    // A pending change is rebuilt by the load's own rebuild; one with an
    // analysis asked for is analysed and rebuilt after it, as the
    // preparation after the load would.
    if (!built.AnalysisPending.load()) built.RecalculatePending.store(false);
    built.LoadSettings(item);
    if (settled && found->Matches(built)) {
      stage->built.reset();
      stage->element = std::make_unique<MXMLItem>(MString());
      stage->element->Assign(item);
      stage->record = std::move(found);
      return stage;
    }
    built.Recalculate();
    built.RebuildPending(true);
    stage->element = std::make_unique<MXMLItem>(MString());
    stage->element->Assign(item);
    stage->record = std::make_unique<MSignalGenerator::LoadRecord>();
    stage->record->Take(built);
    return stage;
  }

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
  std::unique_ptr<Staged> staged_;
  const MXMLItem* stagedFor_ = nullptr;
  std::unique_ptr<Staged> spent_;
  // Under the generator's lock: the element the last load read (and the
  // written form it was read from, if any), the settings it left and the
  // count of loads published.
  std::unique_ptr<MXMLItem> loaded_;
  std::shared_ptr<const MXMLWrittenElement> loadedForm_;
  std::unique_ptr<MSignalGenerator::LoadRecord> record_;
  uint64_t loads_ = 0;
  // Under the generator's lock: the written form of the last written-only
  // save that could keep one, the settings, preset index and element name
  // it was saved from.
  std::shared_ptr<const MXMLWrittenElement> written_;
  std::unique_ptr<MSignalGenerator::LoadRecord> writtenRecord_ = std::make_unique<MSignalGenerator::LoadRecord>();
  int32_t writtenPreset_ = 0;
  MString writtenName_;
};
