#pragma once
// What the plug-in calls back into the host adapter that wraps it (one per
// host interface). The plug-in keeps a pointer to it and never owns it.

#include "foundation/MVector2DT.h"

#include <cstdint>

class MAudioPluginAdapter {
 public:
  // Any thread (the GUI thread for edits, the audio thread for modulated
  // parameters): the host learns that global parameter `index` now has the
  // normalised value `value01`.
  virtual void SendAutomation(int32_t index, double value01) = 0;
  // GUI thread: the user's gesture on parameter `index` (a drag, a typed
  // value) begins or ends; the values sent between are its steps. Hosts
  // need a gesture to record touch automation. Nothing by default.
  virtual void BeginEdit(int32_t /*index*/) {}
  virtual void EndEdit(int32_t /*index*/) {}
  // GUI thread: a value the user set without holding a button (a menu
  // pick, a typed value, a preset step), a gesture of its own. An adapter
  // with a host that records touches keeps it open until the host has
  // processed a block with the value (EndProcessedChanges); by default it
  // begins and ends at once.
  virtual void SendChange(int32_t index, double value01) {
    BeginEdit(index);
    SendAutomation(index, value01);
    EndEdit(index);
  }
  // GUI thread, the editor's timer: ends the gestures of SendChange the
  // host has processed a block of since; with `all`, every one (the
  // editor closes).
  virtual void EndProcessedChanges(bool /*all*/) {}
  // The plug-in's bypass state as the host's bypass parameter.
  virtual void SendBypassAutomation(bool bypassed) = 0;
  // Audio thread: queues a 4-byte MIDI message at a sample offset of the
  // current block, delivered to the host after the block.
  virtual void GenerateMIDIEvent(int32_t sampleOffset, const uint8_t (&midiBytes)[4]) = 0;
  // The adapter reads the plug-in's total latency itself and tells the host.
  virtual void ReportLatency() = 0;
  // GUI thread: true when the host window took the new editor size.
  virtual bool ChangeEditorSize(const MVector2DT<int32_t>& size) = 0;

 protected:
  ~MAudioPluginAdapter() = default;
};
