#pragma once
// A parameter block: answers for `count` consecutive global parameter
// indices from `firstIndex` on, which numbering sets. Wrapped effect
// parameters, modulator settings, band parameters and the like are
// subclasses; the base answers are neutral. Local indices run from 0 to
// count - 1; values are normalised to 0..1.
//
// Threads: SetValue and GetValue may come from the host's threads, the GUI
// thread and (for modulated parameters) the audio thread; subclasses say
// what they guard. NotifyValueChanged runs on the GUI thread only.

#include "foundation/MString.h"
#include "foundation/threads/MEvent.h"
#include "plugin/MAudioPlugin.h"

#include <atomic>
#include <cstdint>

class MPluginParameter;

class MAudioPlugin::AutomationAdapter : public MEventTarget {
 public:
  AutomationAdapter() noexcept = default;
  ~AutomationAdapter() override;
  AutomationAdapter(const AutomationAdapter&) = delete;
  AutomationAdapter& operator=(const AutomationAdapter&) = delete;

  virtual void SetValue(int32_t local, double value01, bool silent);
  // SetValue when the value differs from GetValue by 1e-50 or more.
  virtual void SetValueIfChanged(int32_t local, double value01, bool silent);
  virtual double GetValue(int32_t local);
  // Every value of the block at once: values[local] = GetValue(local) for
  // local 0 to count - 1. Blocks over an array of values read it in one
  // pass (a state lists every parameter that is not at its fresh value).
  virtual void GetValues(double* values);
  // The memory the block's values are read from, for a reader that keeps a
  // copy of it and compares (a state's save and load look for the
  // parameters that moved from their fresh values): while every element of
  // the spans holds what it held, every value is what it was. Writes at
  // most `room` spans and answers how many; -1 (the base's answer, and a
  // block that would need more room) when the values cannot be told that
  // way, 0 when they never change. What else a value depends on is fixed
  // when the block is made.
  struct ValueSpan {
    // How the elements are read: Plain fields whole (LoadWhole), Relaxed
    // ones through MRelaxedAtomic, Atomic through std::atomic.
    enum Kind : uint8_t {
      PlainDouble,
      PlainFloat,
      PlainInt8,
      RelaxedDouble,
      RelaxedInt32,
      RelaxedUInt8,
      AtomicBool,
    };
    const void* address;
    int32_t count;
    Kind kind;
  };
  static constexpr int32_t kMaxValueSpans = 16;
  virtual int32_t GetValueSpans(ValueSpan* spans, int32_t room);
  // held[local] = 1 for each parameter the settings document the plug-in
  // writes now holds (its load sets it, whatever it held), 0 for those a
  // host's state keeps beside it. The base holds none.
  virtual void GetHeldByDocument(uint8_t* held);
  // After a state's load set the value: a ramp starts where it is, and a
  // preset trigger's edge has nothing to move from. The base has no ramp.
  virtual void SettleAfterLoad(int32_t local) { (void)local; }
  // Before a state's load sets its values, under the plug-in's locks: from
  // here on nothing computed on another thread from settings of before (an
  // analysis asked for or under way) may land on what the load reads and
  // sets; one landing now has landed when this returns. The base computes
  // nothing.
  virtual void BeforeStateValues() {}
  // After a state's load set its values: the state holds the block's
  // values, so nothing computed from settings of before (an analysis asked
  // for or under way) may replace them. The base computes nothing.
  virtual void AfterStateValues() {}
  // The plug-in's own record the block wraps (one of the adapter's, not a
  // hosted effect's), or null: the owner tells from it what the block is.
  virtual const MPluginParameter* GetOwnRecord() const noexcept { return nullptr; }
  // Audio thread: applies the writes the block left for later because a
  // lock they need was busy (MAudioPlugin::NoteDeferredWrite), trying that
  // lock once; false while some are left. The base has none.
  virtual bool ApplyDeferredWrites() { return true; }
  virtual MString GetName(int32_t local);
  virtual MString GetShortName(int32_t local);
  // The identifier text.
  virtual MString GetID(int32_t local);
  virtual MString GetValueText(int32_t local);
  virtual MString GetValueTextFrom01(int32_t local, double value01);
  // The text's leading number.
  virtual double ParseValueText(int32_t local, const MString& text);
  virtual MString GetUnitsText(int32_t local);
  virtual bool IsInterpolated(int32_t local);
  virtual void SetModulated(int32_t local, bool on);
  // Audio thread, inside the process call: a ramp's step. Writes value01
  // silently while the parameter still reads `seen` (what the ramp's last
  // step left); false, writing nothing, when another thread wrote it. The
  // base checks, then writes: enough where the ramp's writes go to a
  // modulated copy. A block whose ramp writes the value itself makes the
  // check and the write one step against other threads' writes.
  virtual bool StepRamp(int32_t local, double seen, double value01);
  // 1 float, 2 integer, 3 enumeration, 4 switch.
  virtual int32_t GetType(int32_t local);
  // The steps between the values a discrete parameter takes: 1 for a
  // switch (the base's answer), the names - 1 for an enumeration; 0 for a
  // continuous one.
  virtual int32_t GetStepCount(int32_t local);
  // The grid its values sit on, for a host's state to write them densely:
  // n when they are k / n, 0 when they are not. The base answers the
  // step count.
  virtual int32_t GetValueGrid(int32_t local) { return GetStepCount(local); }
  virtual double GetDefaultValue(int32_t local);
  // After the blocks were rebuilt: connect an open editor of the block.
  virtual void AttachEditor();
  // GUI thread: the block asked for an editor update; refresh its controls.
  virtual void NotifyValueChanged();
  virtual bool IsRandomizable();
  // Moves every parameter by up to `amount` from its value (amount 1 or
  // more: anywhere), setting it silently. Never lets an exception out.
  virtual void Randomize(double amount);

  // Any thread: the values of the block's parameters to the host, through
  // the plug-in (nothing without one). None lets an exception out.
  void SendAutomation(int32_t local);
  void SendAutomationValue(int32_t local, const double& value);
  // Sends a value just beside it first, so that the host sees a change even
  // when it holds the value already.
  void SendAutomationValueWithChange(int32_t local, double value);
  void SendAllAutomation();
  // After a write of a value GetValue reads: the plug-in's ramps look at
  // the block's parameters again (MAudioPlugin::NoteBlockWrite).
  void NoteWrite() noexcept {
    if (plugin != nullptr) plugin->NoteBlockWrite(GetSharedWriteCount());
  }
  // The write count of the object the block's values belong to, shared by
  // every block over it; null (every block without one is read again after
  // the write) unless no other object's write moves them and no write
  // through this block moves another object's values.
  virtual std::atomic<uint32_t>* GetSharedWriteCount() noexcept { return nullptr; }

  int32_t count = 1;
  int32_t firstIndex = 0;
  bool owned = true;       // the plug-in deletes the block when it removes it
  bool temporary = false;  // not counted for the host; DestroyTemporaryAutomationAdapters removes it
  MAudioPlugin* plugin = nullptr;
  MString blockPrefix;  // first part of every identifier of the block
  MString identifier;   // what GetID answers
  int32_t order = 0;    // numbering sorts by it

 private:
  friend class MAudioPlugin;
  // Set while an editor update of the block is pending.
  std::atomic<bool> editorUpdatePending_{false};
};

// The spans of AutomationAdapter::GetValueSpans.
using MValueSpan = MAudioPlugin::AutomationAdapter::ValueSpan;
