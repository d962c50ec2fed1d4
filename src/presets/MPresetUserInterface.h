#pragma once
// What the preset operations need of the window system: updating a control
// after a load, the file dialog, the yes/no question, the error window and
// the progress window.
// The controls install their implementation when a window system exists;
// until then the default answers as "no window system": nothing is shown,
// no dialog is confirmed. Tests install a fake.
//
// Threads: the GUI thread, like the preset operations that call it.

#include "foundation/MString.h"
#include "streams/module/MFileFilter.h"

#include <cstdint>
#include <memory>

class MObject;
class MXMLItem;

// One modal file dialog.
struct MPresetFileRequest {
  MString dialogName;  // keys the state the dialog remembers
  bool save = false;   // false: open
  MString title;
  MString initialPath;
  MFileFilter filter;
  uint32_t options = 0;
};

// A modeless progress window with a Cancel button, open until deleted. The
// "no window system" one shows nothing and is never cancelled.
class MPresetProgress {
 public:
  virtual ~MPresetProgress();

  // Replaces the window's text.
  virtual void SetText(const MString& text);
  // Whether the user pressed Cancel.
  virtual bool IsCancelled();
  // Moves the bar on by delta units.
  virtual void Advance(int32_t delta);
  // Keeps the window alive (its messages pumped, Cancel answered) while the
  // work waits; called often, it pumps at most every 100 ms. Never throws.
  virtual void KeepAlive();

  // Throws "Processing has been cancelled." when Cancel was pressed, else
  // advances.
  void AddProgress(int32_t delta);
};

class MPresetUserInterface {
 public:
  virtual ~MPresetUserInterface();

  // MControl::Update of a manager's view.
  virtual void UpdateControl(MObject* control);
  // The control behind an event's source object (a button's click), or null.
  virtual MObject* GetControl(MObject* source);
  // Shows the dialog modally; true and the chosen path for OK.
  virtual bool ChooseFile(const MPresetFileRequest& request, MObject* owner, MString& path);
  // Modal yes/no question; true for Yes. Without yesIsDefault, Enter
  // answers No: for a question whose Yes loses what is there.
  virtual bool AskQuestion(const MString& text, MObject* owner, bool yesIsDefault = true);
  // Modal error window.
  virtual void ShowError(MObject* owner, const MString& message);
  // Modal single-line text entry with Cancel, proposing text; true and the
  // entered text in text for OK. Any cursor the window system forces is
  // lifted while the user types.
  virtual bool AskText(const MString& prompt, MString& text, MObject* owner);
  // Opens a progress window over parent with a range of units, shown at
  // once (modeless, painted before this returns).
  virtual std::unique_ptr<MPresetProgress> OpenProgress(const MString& text, MObject* parent, int32_t range);

  // The installed interface, or the "no window system" one.
  static MPresetUserInterface& Get();
  // Installs an interface (null: none); returns the one installed before.
  static MPresetUserInterface* Set(MPresetUserInterface* ui);
};

// The one name prompt of new presets: "Enter name of the new preset",
// proposing "Preset " and count + 1, asked again while the entered name is
// empty; the name goes into the element's "name". With skip set it asks
// nothing and the element keeps its name. False when the user cancelled.
bool AskNewPresetName(MXMLItem& element, uint32_t count, MObject* parent, bool skip);
