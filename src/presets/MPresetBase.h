#pragma once
// The interfaces through which a preset manager reaches its subject, and
// the kind hooks every preset type supplies to MPresetManagerT<T>.

#include "presets/MPresetPacking.h"

#include <cstdint>

class MEnvelope;
class MObject;
class MSynchronizer;
class MXMLItem;

// Subjects that name, store and load their own presets (the effect adapter,
// the MIDI controller editor).
class MPresetBase {
 public:
  // The caption of a preset element in a preset list; false leaves the
  // element out of the list.
  virtual bool GetPresetName(const MXMLItem& element, MContentRef& caption) = 0;
  // Asks the name (kept without asking when skipQuestion is set) and stores
  // the settings into element; false when the user cancelled.
  virtual bool SavePreset(MXMLItem& element, uint32_t presetCount, MObject* parent, bool skipQuestion) = 0;
  // Loads the settings from a plain preset element and refreshes.
  virtual bool LoadPreset(MXMLItem& element) = 0;

 protected:
  ~MPresetBase() = default;
};

// An envelope graph as the envelope presets see it.
class MEnvelopePresetBase {
 public:
  virtual MEnvelope* GetEnvelope() = 0;
  virtual MSynchronizer* GetLock() = 0;
  // Posts the graph's change events with the graph as source.
  virtual void NotifyChanged() = 0;
  // Writes the ranges ("minx", "maxx", "miny", "maxy") and the envelope
  // into a preset element; asks no name.
  virtual bool StorePreset(MXMLItem& element) = 0;
  // Puts a picture of the preset's envelope into content, drawn in the
  // control's style and colours; false, content unchanged, for a preset
  // stored for other ranges than the graph's.
  virtual bool DrawPresetPreview(const MXMLItem& element, MContentRef& content, MObject* control) = 0;

 protected:
  ~MEnvelopePresetBase() = default;
};

template <class T>
class MPresetManagerT;

// The kind hooks of preset type T, specialised by T's owner next to T:
//
//   // Required. The kind's load step: moves a plain preset element into
//   // the subject (manager.GetOwner()); false when nothing was loaded. The
//   // requesting control may be left out where the kind does not use it.
//   static bool Load(MPresetManagerT<T>& manager, MXMLItem& plain, MObject* requester);
//   // Optional. Applies a mixed element; without it mixing uses Load with
//   // the manager's view as the requester.
//   static bool ApplyMixed(MPresetManagerT<T>& manager, MXMLItem& mixed);
//   // For SaveNewPreset. Writes a new preset's content (and its name, for
//   // named kinds); false when the user cancelled.
//   static bool Store(MPresetManagerT<T>& manager, MXMLItem& preset);
//   // For ResaveCurrentPreset. Stores the subject's settings into an
//   // emptied preset element, keeping its name; the requesting control
//   // may be left out as with Load.
//   static bool Resave(MPresetManagerT<T>& manager, MXMLItem& preset, uint32_t presetCount, MObject* requester);
template <class T>
struct MPresetKind;

// The hooks of a subject that implements MPresetBase; its owner
// specialises MPresetKind<T> by deriving from this.
template <class T>
struct MPresetBaseKind {
  static bool Load(MPresetManagerT<T>& manager, MXMLItem& plain) {
    return static_cast<MPresetBase*>(manager.GetOwner())->LoadPreset(plain);
  }
  static bool Store(MPresetManagerT<T>& manager, MXMLItem& preset) {
    return static_cast<MPresetBase*>(manager.GetOwner())->SavePreset(preset, 0, nullptr, false);
  }
  static bool Resave(MPresetManagerT<T>& manager, MXMLItem& preset, uint32_t presetCount, MObject* requester) {
    return static_cast<MPresetBase*>(manager.GetOwner())->SavePreset(preset, presetCount, requester, true);
  }
};
