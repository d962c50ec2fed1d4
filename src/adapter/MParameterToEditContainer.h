#pragma once
// The target list of a modulator (P = MLFOParameter) or a multiparameter
// (P = MMultiParameterParameter), with the automatable records of its
// first four targets and the texts of target values in the units of the
// first target's parameter.
//
// The list owns its targets. Once the driver is built it always holds at
// least one; the first target's object is never exchanged (replacements
// are copied into it), so row 0 of the automation record table stays valid.
//
// Threads: the targets are read and changed under the driver kind's lock
// (the callers hold it; only the multiparameter assignment takes it
// itself). The format and parse depths guard one thread against re-entry,
// not against other threads.

#include "adapter/MModulationTargetOwner.h"
#include "adapter/MParameterToEdit.h"
#include "foundation/MList.h"
#include "foundation/MString.h"
#include "foundation/threads/MEvent.h"
#include "foundation/threads/MRelaxedAtomic.h"
#include "plugin/MPluginParameter.h"

#include <cstdint>
#include <type_traits>

class MAudioPlugin;

// What both kinds of container share: the owner, the learn flags, the
// target-value texts and the driver hooks. The texts need only the first
// target's parameter index, so one converter serves both kinds.
class MParameterToEditContainerBase : public MEventTarget {
 public:
  // The most targets a driver takes from a document and the most its
  // editors and learning add: room for a target on every parameter.
  static constexpr int32_t kMaxTargets = 4096;

  MParameterToEditContainerBase() = default;
  // Deletes an owned learn menu.
  ~MParameterToEditContainerBase() override;
  MParameterToEditContainerBase(const MParameterToEditContainerBase&) = delete;
  MParameterToEditContainerBase& operator=(const MParameterToEditContainerBase&) = delete;

  // --- driver hooks (GUI thread); empty here --------------------------------
  // Closes the driver's editor window.
  virtual void ReleaseEditor() {}
  // Opens the driver's context menu.
  virtual void OpenContextMenu() {}
  // A menu choice the learn menu does not handle.
  virtual void HandleMenuChoice(int32_t choice) { (void)choice; }

  // The parameter index of the first target; false without targets.
  virtual bool GetFirstTargetIndex(int32_t& index) const = 0;

  // The plug-in of the owner, or null.
  MAudioPlugin* GetPlugin() const;

  // --- target-value texts (GUI thread) ----------------------------------------
  // The first target parameter's own text at a normalised value; the
  // percent text when it comes back here (or without owner or targets).
  MString& FormatTargetValue(MString& out, double value01);
  // The converter of targets' Value and MaxValue records (owner: the
  // container): an empty text gives the display text; a non-empty one is
  // parsed in the first target parameter's units into the record's value.
  static void ConvertTargetValue(MString& out, MPluginParameter& record, const MString& text);

  MModulationTargetOwner* owner = nullptr;
  // Read on the audio thread too, without the multiparameters' lock.
  MRelaxedAtomic<uint8_t> learning{0};
  uint8_t clearOnLearn = 0;
  int32_t formatDepth = 0;
  int32_t parseDepth = 0;
  // The "Learn" / "Clear & Learn" menu last shown (the editors build it).
  MObject* learnMenu = nullptr;
  uint8_t ownsLearnMenu = 1;
};

template <class P>
class MParameterToEditContainer : public MParameterToEditContainerBase {
 public:
  static constexpr int32_t kExtraTargets = 3;  // targets 2 to 4
  enum Column : int32_t { ValueColumn = 0, MaxValueColumn = 1, RangeColumn = 2 };

  MParameterToEditContainer();
  // The extra records, then every target.
  ~MParameterToEditContainer() override = default;
  MParameterToEditContainer(const MParameterToEditContainer&) = delete;

  // Multiparameters only: copies the other's targets (with bank values),
  // owner and learn flags under the multiparameters' lock; the extra
  // records, their last seen values, the record table and the learn menu
  // stay. Throws "Could not acquire mutex." (nothing copied).
  MParameterToEditContainer& operator=(
      const MParameterToEditContainer& other) requires std::is_same_v<P, MMultiParameterParameter>;

  // --- the target list (caller holds the driver kind's lock) -----------------
  int32_t GetTargetCount() const noexcept { return targets.GetCount(); }
  P& GetTarget(int32_t position) const noexcept { return *targets.GetAt(position); }
  // Takes ownership: installs the target-value converter on its Value and
  // MaxValue records, appends it and points row 0 at the first target.
  void AddTarget(P* target);
  // As AddTarget at `position`, limited to 0 and the count.
  void InsertTarget(int32_t position, P* target);
  // Removes the target at position (destroying it unless detach is set);
  // later ones move down. A bad position throws "Index out of range.".
  P* DeleteTarget(int32_t position, bool detach = false);
  // Destroys every target after the first (a list of one); nothing on an
  // empty list.
  void KeepFirstTargetOnly();
  // While kept, the targets removed from the list (above, and by the
  // assignment) are set aside instead of destroyed: an editor window may
  // still point at them until the GUI thread binds it anew or closes it.
  // GUI thread, under the driver kind's lock.
  void KeepRemovedTargets(bool keep) noexcept { keepRemoved_ = keep; }
  // Destroys the targets set aside. GUI thread, under the driver kind's
  // lock.
  void DestroyRemovedTargets() noexcept { removed_.Clear(); }
  int32_t GetRemovedTargetCount() const noexcept { return removed_.GetCount(); }
  // The Value and MaxValue records of a target take the target-value
  // converter with this container as owner.
  void SetTargetConverters(P& target) noexcept;
  void SetAllTargetConverters() noexcept;
  // Points row 0 of the record table at the first target's records.
  void PointFirstRow() noexcept;

  // Copies every extra record whose value in force changed by 1e-50 or
  // more since it was last seen into the record of that kind of targets 2
  // to 4 (those present). The caller holds the driver kind's lock.
  void CopyChangedExtraRecords() noexcept;
  // After a load read the targets: each extra record of a target present
  // takes that target's values, seen already, so that the records stand for
  // what was loaded and copy nothing back. The caller holds the lock.
  void TakeExtraRecordsFromTargets() noexcept;

  bool GetFirstTargetIndex(int32_t& index) const override;

  MOwnedList<P, 2> targets;
  MPluginParameter extraValue[kExtraTargets];
  MPluginParameter extraMaxValue[kExtraTargets];
  MPluginParameter extraRange[kExtraTargets];
  double lastExtraValue[kExtraTargets];
  double lastExtraMaxValue[kExtraTargets];
  double lastExtraRange[kExtraTargets];
  // Row 0: the first target's records; rows 1 to 3: the extra records.
  MPluginParameter* automationRecords[kExtraTargets + 1][3];

 private:
  // The target at position out of the list: destroyed, or set aside.
  void RemoveTargetAt(int32_t position);
  // Calls visit(record, lastSeen, field) for each extra record of a target
  // present, with that target's field of the record's kind.
  template <class F>
  void ForEachExtraRecord(F&& visit) noexcept;
  MOwnedList<P, 2> removed_;
  bool keepRemoved_ = false;
};

extern template class MParameterToEditContainer<MLFOParameter>;
extern template class MParameterToEditContainer<MMultiParameterParameter>;
