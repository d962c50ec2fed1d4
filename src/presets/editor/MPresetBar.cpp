/*
 * Supplies the type-independent pieces from which a preset bar is put together: caption buttons
 * with their texts, the rows for the menu's commands and the reading of clicks. AddCaptionButton
 * tags a button with its host under kHostKey, and HostOf reads that tag back when the click
 * arrives. AddMenuCommands gives the commands values that cannot be taken for preset rows, and
 * ShowMenu turns the menu's answer into the same numbering, so a caller tells rows from commands
 * by value alone.
 */
#include "presets/editor/MPresetBar.h"

#include "controls/buttons/MCaptionButton.h"
#include "controls/core/MControl.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "graphics/MTextLayout.h"
#include "lists/MMenu.h"
#include "presets/MPresetUserInterface.h"
#include "windowing/MWindowSystem.h"
#include "windowing/MWindows.h"

namespace preset_bar {

namespace {

// The icon left of the text.
constexpr uint32_t kIconBeforeText = 1;
// Vertically centred, single line.
constexpr uint8_t kRandomTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
// Tested by IsCtrlHeld against the modifier state: a state of 20 (16 + 4) counts as held, a state
// of 4 does not.
constexpr uint8_t kCtrlBit = 16;

}  // namespace

MCaptionButton* AddCaptionButton(MControl& host, const char* name, const MContentRef& content, const MString& help) {
  auto* button = new MCaptionButton(MString(name), content, false, MValueLink<bool>());
  // Borrowed, because the ownership runs the other way: the next line gives the button to the
  // host.
  button->attachedData.Set(kHostKey, MTaggedValue::FromBorrowed(&host));
  host.AddOwnedObject(button);
  button->help = help;
  return button;
}

MContentRef PresetsButtonContent(bool withCaption) {
  if (withCaption) return MContentRef::FromTextAndIcon(TranslateText("Presets"), MStdIcon::Process, kIconBeforeText);
  return MContentRef::FromIcon(MStdIcon::Process, 0);
}

MString PresetsButtonHelp() {
  return TranslateText(
      "<name>Presets button</name> displays a window where you can load and manage available presets. Hold "
      "<control>Ctrl</control> to load a random preset instead.");
}

MString PreviousButtonHelp() { return TranslateText("<name><img icon=left> button</name> loads previous preset."); }

MString NextButtonHelp() { return TranslateText("<name><img icon=right> button</name> loads next preset."); }

MString RandomButtonHelp() {
  return TranslateText("<name>Random button</name> generates random settings using existing presets.");
}

MContentRef RandomButtonContent() { return MContentRef::FromText(TranslateText("Random"), kRandomTextFlags); }

MControl* HostOf(MOnItemParams<MCaptionButton*>& params) {
  if (params.item != nullptr)
    if (MTaggedValue* tag = params.item->attachedData.Get(kHostKey)) return static_cast<MControl*>(tag->GetPointer());
  return params.source;
}

// Without a windows context or a window system the answer is false, so the click then acts as a
// plain one.
bool IsCtrlHeld() {
  MWindows* context = MWindows::GetInstance();
  MWindowSystem* system = context != nullptr ? context->GetWindowSystem() : nullptr;
  if (system == nullptr) return false;
  uint8_t state = 0;
  return (system->GetModifierState(state) & kCtrlBit) != 0;
}

MString MenuEditDescription() { return TranslateText("Shows a preset editor providing additional features."); }

MString MenuCloseDescription() { return TranslateText("Closes this menu."); }

// Preset rows take the values 0 to 99998 at most, so the commands must stay outside that range.
// kClose is -1 and travels as the largest uint64_t value; the cast in ShowMenu makes it -1 again.
void AddMenuCommands(MMenu& menu, const MString& firstDescription, const MString& secondDescription) {
  menu.AddItem(new MMenuItem(MString("Add"), firstDescription, int32_t(MStdIcon::Add), uint64_t(kAdd)));
  menu.AddItem(new MMenuItem(MString("Edit"), firstDescription, int32_t(MStdIcon::Process), uint64_t(kEdit)));
  menu.AddItem(new MMenuItem(MString("Close"), secondDescription, int32_t(MStdIcon::Close), uint64_t(kClose)));
}

// Blocks until the menu closes. Dismissing the menu and choosing "Close" give the same answer.
int64_t ShowMenu(MMenu& menu, MControl* anchor) {
  menu.ShowModal(anchor);
  return menu.chosenValue == MMenu::kNoValue ? kClose : int64_t(menu.chosenValue);
}

void ReportKeptFile(const MString& keptFile, MControl* owner) {
  if (keptFile.IsEmpty()) return;
  MPresetUserInterface::Get().ShowError(
      owner, MStringFormatter::Create(TranslateText("The presets file could not be read. It has been kept as \"{0}\" "
                                                    "and a new presets file has been started."))
                 .AddArgument(keptFile)
                 .GetResult());
}

}  // namespace preset_bar
