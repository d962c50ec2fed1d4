#pragma once
// The parts of every preset bar that do not depend on the preset type: the
// caption buttons with their texts, the host control a click came from,
// the Ctrl state and the preset menu's rows. MPresetBarT<T> (MPresetBarT.h)
// puts them together for one type.
//
// Threads: GUI thread.

#include "foundation/MAttachedDataTable.h"
#include "foundation/MString.h"
#include "foundation/threads/MEvent.h"
#include "values/MContentRef.h"

#include <cstdint>

class MCaptionButton;
class MControl;
class MMenu;
class MXMLItem;

namespace preset_bar {

// A caption button's host control, kept with the button: the caption
// reports the click from a button of its own.
constexpr uint32_t kHostKey = MakeAttachedDataKey("PBHo");

// The menu's command values; preset rows count from 0 below kEdit.
constexpr int64_t kEdit = 100000;
constexpr int64_t kAdd = 100001;
constexpr int64_t kClose = -1;
constexpr int32_t kMaximalRows = 99999;

// A plain caption button appended to the host's caption (the host owns
// it) with its help text, remembering its host.
MCaptionButton* AddCaptionButton(MControl& host, const char* name, const MContentRef& content, const MString& help);

// "presetbutton": "Presets" with the "process" icon, or the icon alone.
MContentRef PresetsButtonContent(bool withCaption);
MString PresetsButtonHelp();
MString PreviousButtonHelp();
MString NextButtonHelp();
MString RandomButtonHelp();
MContentRef RandomButtonContent();

// The host control of a caption button's click (the click's source when
// the button does not know it).
MControl* HostOf(MOnItemParams<MCaptionButton*>& params);

// Whether Ctrl is held now (the window system's modifier state).
bool IsCtrlHeld();

// The menu's texts, translated.
MString MenuEditDescription();
MString MenuCloseDescription();

// Appends "Add", "Edit" and "Close" with their descriptions.
void AddMenuCommands(MMenu& menu, const MString& firstDescription, const MString& secondDescription);
// Pops the menu up for the anchor and answers the chosen value (kClose
// when dismissed).
int64_t ShowMenu(MMenu& menu, MControl* anchor);

// Tells the user that the presets file could not be read and was kept
// aside under that name (nothing for an empty name).
void ReportKeptFile(const MString& keptFile, MControl* owner);

}  // namespace preset_bar
