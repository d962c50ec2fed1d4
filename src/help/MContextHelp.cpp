/*
 * Builds the help page of a control, shows it in a modal window and, if the user asks there,
 * writes the documentation to disk and opens it in a web browser. ShowContextHelp drives this:
 * ComposeContextHelp gathers the texts from the control, the parents it defers to and the
 * sub-controls, and reports which control the page finally describes. That control, not the one
 * first asked about, is then handed to OpenDocumentationInBrowser. Failures while writing are
 * raised as MException and end there as an error dialog.
 */
#include "help/MContextHelp.h"

#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/core/MControl.h"
#include "controls/core/MControlDialogs.h"
#include "dialogs/MCursorOverrideScope.h"
#include "dialogs/MViewerWindow.h"
#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MTextLayout.h"
#include "help/MControlDocumentation.h"
#include "help/MDocumentationPage.h"
#include "platform/system/file_system.h"
#include "platform/system/special_folders.h"
#include "richtext/MSTML.h"
#include "streams/MEncoding.h"
#include "streams/module/MFile.h"
#include "streams/module/MModule.h"
#include "streams/module/MModuleInstance.h"
#include "streams/module/MPath.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/MWindows.h"
#include "windowing/layout/MLayoutSide.h"

namespace {

// Goes in front of each help text rather than between texts, so pieces can be appended without
// knowing what came before.
const char* const kSeparator = "<justify><s/></justify>";
const char* const kHeadingStart = "<center invert=1 singleline=1><l2>";
const char* const kHeadingEnd = "</l2></center>";
// Put at the head of every composed page, so that help texts can mark up by meaning, such as name
// or shortcut, and leave the look to these definitions.
const char* const kTagSets[] = {
    "<tagset name=\"name\"><b><cred></tagset>",       "<tagset name=\"shortcut\"><p><cgreen></tagset>",
    "<tagset name=\"shortcutnop\"><cgreen></tagset>", "<tagset name=\"control\"><cgreen></tagset>",
    "<tagset name=\"value\"><cgreen></tagset>",       "<tagset name=\"reference\"><cred><i></tagset>",
    "<tagset name=\"symbol\"><cgreen></tagset>",      "<tagset name=\"example\"><i></tagset>",
    "<tagset name=\"range\"><cgreen></tagset>",
};
const char* const kHint =
    "Move mouse cursor on a control and press F1 to get detailed info about it. If the F1 key is captured by another "
    "application, try using Ctrl+F1, Shift+F1 or another combination.";

MString Heading(const char* text) {
  MString heading(kHeadingStart);
  heading.Append(TranslateText(MString(text)));
  heading.Append(kHeadingEnd);
  return heading;
}

// The name is lowered before comparing, so "ControlItem" counts as well.
bool IsControlItem(const MXMLItem& item) { return item.GetName().ToLowerCopy() == MString("controlitem"); }

// The module of the window context comes first; the module instance is the fallback when there is
// no context or it has no module. DocumentationsFolder still checks the result for null.
MModule* Module() {
  if (MWindows* context = MWindows::GetInstance())
    if (MModule* module = context->GetModule()) return module;
  return GetModuleInstance();
}

}  // namespace

// Returns an empty string when the control does not describe its sub-controls or none of them has
// help; ComposeContextHelp uses that emptiness to decide on the hint. Caption buttons come first,
// then child controls, both in their stored order.
MString CollectSubControlHelp(MControl& control) {
  MString list;
  if (!control.flags.describeSubControls) return list;
  for (int32_t i = 0; i < control.ownedObjects.GetCount(); ++i) {
    // Owned objects can be of other types; the cast gives null for those and they are skipped.
    auto* button = dynamic_cast<MCaptionButton*>(control.ownedObjects[i]);
    if (button == nullptr || (button->flags & MCaptionButton::kVisible) == 0) continue;
    const MString text = button->GetHelp();
    if (text.IsEmpty()) continue;
    list.Append(kSeparator);
    list.Append(text);
  }
  for (int32_t i = 0; i < control.children.GetCount(); ++i) {
    MControl* child = control.GetChild(i);
    if (!child->flags.visible || !child->flags.listedInHelp) continue;
    // A group adds the help of its members in place of its own. The recursion applies the same
    // rules, so a group without describeSubControls adds nothing.
    if (child->flags.helpGroup) {
      list.Append(CollectSubControlHelp(*child));
      continue;
    }
    MXMLItem help(MString("help"));
    child->CollectHelpItems(help);
    // GetAttribute takes no name and is used for the attribute HasAttribute has just found, so
    // keep the two calls together.
    if (help.HasAttribute(MString("info"))) {
      list.Append(kSeparator);
      list.Append(help.GetAttribute());
    }
  }
  return list;
}

// Sets page and described on every normal return, whatever the result. The result tells whether
// any help was found.
bool ComposeContextHelp(MControl& control, MString& page, MControl*& described) {
  MXMLItem help(MString("help"));
  MControl* c = &control;
  if (c->GetRootControl() != c) {
    // Climbs while a control defers to its parent, collecting into the same item on the way, so
    // the child's entries are already there when the parent adds its own. The control where the
    // climb stops is collected after the loop, so none is collected twice. A root control skips
    // the climb.
    while (c->flags.useparenthelp && c->GetRootControl() != c && c->GetParent() != nullptr) {
      c->CollectHelpItems(help);
      c = c->GetParent();
    }
  }
  c->CollectHelpItems(help);
  described = c;

  // Sub-controls are taken from the control where the climb ended, not from the one passed in.
  const MString list = CollectSubControlHelp(*c);
  MString body;
  const bool hasInfo = help.HasAttribute(MString("info"));
  if (hasInfo) {
    body.Append(kSeparator);
    body.Append(help.GetAttribute());
  }
  body.Append(list);
  // The hint about pointing at a control is of use only when the page lists sub-controls.
  if (!list.IsEmpty()) {
    body.Append("<p/><p><i><cgreen>");
    body.Append(TranslateText(MString(kHint)));
    body.Append("</cgreen></i></p>");
  }
  bool defined = hasInfo || !list.IsEmpty();

  const bool hasKind = help.HasAttribute(MString("control"));
  const MString kindText = hasKind ? help.GetAttribute() : MString();
  bool hasItems = false;
  for (int32_t i = 0; i < help.GetSubItemCount() && !hasItems; ++i) hasItems = IsControlItem(*help.GetSubItemAt(i));
  if (hasKind || hasItems) {
    // The first heading is needed only when specific help stands above the general part; with
    // general usage alone, the page starts directly with the second heading.
    if (!body.IsEmpty()) body = Heading("Control meaning") + body;
    if (defined) body.Append("<p/>");
    defined = true;
    body.Append(Heading("General control usage"));
    body.Append("<tr><td><justify></justify>");
    body.Append(kindText);
    for (int32_t i = 0; i < help.GetSubItemCount(); ++i) {
      MXMLItem* item = help.GetSubItemAt(i);
      if (!IsControlItem(*item)) continue;
      body.Append("<li>");
      body.Append(item->GetValue());
      body.Append("</li>");
    }
    body.Append("</td></tr>");
  }
  // The tag sets go in even when nothing was found, so page is never empty and callers must go by
  // the returned flag.
  page = MString();
  for (const char* tagSet : kTagSets) page.Append(tagSet);
  page.Append(body);
  return defined;
}

// The base is the folder holding the file at path, not path itself.
MString ResolveRelativePath(const MString& path, const MString& relative) {
  return JoinPath(GetFolderOfPath(path), relative);
}

MString DocumentationFolderName(const MString& id) {
  MString rest(id);
  rest.Replace(MString("Quorvane "), MString());
  // The copy without slashes serves only to test whether a usable name is left: an ID of "/" gives
  // "window". Otherwise the text with its slashes goes to SafePictureName.
  MString bare(rest);
  bare.Replace(MString("/"), MString());
  return bare.IsEmpty() ? MString("window") : SafePictureName(rest);
}

// Throws MException when there is no module or no cache folder, so callers need a handler, as
// OpenDocumentationInBrowser has.
MString DocumentationsFolder() {
  MModule* module = Module();
  if (module == nullptr) throw MException(MString("No module is loaded to hold the documentation."));
  std::string cache;
  if (vellisant::platform::special_folder_path(vellisant::platform::special_folder::cache_home, cache) != 0)
    throw MException(TranslateText(MString("No folder of your own has been found to hold the documentation.")));
  // Takes the name of the folder above the module's data folder: for a data path ending in
  // Maker/Product this is "Maker".
  const MString maker = GetFileNameOfPath(GetFolderOfPath(module->GetOwnDataPath()));
  return JoinPath(JoinPath(FromUTF8String(cache), maker), MString("Documentations"));
}

MString DocumentationPagePath(MControl& control) {
  // The same name serves for the folder and the file, as in window/window_documentation.htm, so
  // each control name has a folder for its page and style sheet.
  const MString name = DocumentationFolderName(control.GetID());
  const MString folder = JoinPath(DocumentationsFolder(), name);
  MString file(name);
  file.Append("_documentation.htm");
  return JoinPath(folder, file);
}

void OpenDocumentationInBrowser(MControl& control) {
  // Fetched before the try block so that the handler can use it too.
  MControlDialogs* dialogs = GetControlDialogs();
  try {
    const MString path = DocumentationPagePath(control);
    // Pages and pictures go only below a folder no other user can reach
    // into: a link planted there would lead the writes elsewhere.
    const MString root = DocumentationsFolder();
    // The order matters: the parents of the root are created first, then the root is made private,
    // and only after that succeeds is anything created below it.
    MFile::CreatePath(GetFolderOfPath(root));
    if (vellisant::platform::make_private_folder(ToUTF8String(root)) != 0)
      throw MException(MStringFormatter::Create(TranslateText(MString("The folder \"{0}\" is not yours alone.")))
                           .AddArgument(root)
                           .GetResult());
    MFile::CreatePath(GetFolderOfPath(path));
    GenerateDocumentation(control, path);
    WriteDocumentationStyleSheet(GetFolderOfPath(path));
    // By now the page is on disk, so a browser that does not start loses nothing; the message
    // gives the path instead of raising an error.
    if (!MFile::OpenDocument(path) && dialogs != nullptr)
      dialogs->ShowError(&control, MString(),
                         MStringFormatter::Create(
                             TranslateText(MString("No web browser could be started. The page has been written to "
                                                   "\"{0}\", where you can open it in a browser by hand.")))
                             .AddArgument(path)
                             .GetResult());
  } catch (const MException& error) {
    if (dialogs != nullptr) dialogs->ShowError(&control, MString(), error.GetMessage());
  }
}

namespace {

constexpr uint8_t kPlainText = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
constexpr uint32_t kBrowserResult = 3;
const char* const kBrowserHelp =
    "<name>View in web browser button</name> generates the documentation as HTML and opens it in your web browser. "
    "The browser then decides the layout and the font size, and the documentation can be read offline without the "
    "software, on a phone for instance.";

// Returns the modal result of the window, which is kBrowserResult when the browser button closed
// it.
uint32_t RunHelpWindow(const MContentRef& content, MControl* parent, const MString& title, bool withBrowserButton) {
  MCursorOverrideScope cursor;
  // Only a control that is itself a window is kept as parent; otherwise the viewer is opened
  // without one.
  if (parent != nullptr && !parent->coreFlags.window) parent = nullptr;
  MViewerWindow window(parent, MString("help"), content, title, false);
  window.minimalClientSize.x = 400;
  window.flags.autosavestate = false;
  if (withBrowserButton && window.buttons && window.buttons->layout != nullptr) {
    MButton* generate = nullptr;
    {
      // The lock is held while the button is created and given its result, released for SetHelp,
      // and taken again below to change the layout.
      MSynchronizationGuard guard(window.GetWindowLock(), MERWLock::kExclusive);
      generate = new MButton(&window, MString("Generate"),
                             MContentRef::FromText(TranslateText(MString("View in web browser")), kPlainText));
      generate->modalValue = MModalValue(kBrowserResult);
    }
    generate->SetHelp(TranslateText(MString(kBrowserHelp)));
    MSynchronizationGuard guard(window.GetWindowLock(), MERWLock::kExclusive);
    MLayoutBottom& row = *window.buttons->layout;
    MButton* ok = window.buttons->okButton;
    // The OK button is taken out and appended again so that it follows the new button in the row.
    // Without an OK button the new one is simply appended.
    if (ok != nullptr) row.RemoveControl(*ok);
    row.AppendControl(*generate);
    if (ok != nullptr) row.AppendControl(*ok);
  }
  return window.ShowModal(MControl::KeepOwner());
}

}  // namespace

bool ShowHelpWindow(const MContentRef& content, MControl* parent, const MString& title) {
  return RunHelpWindow(content, parent, title, true) == kBrowserResult;
}

void ShowNoHelpWindow(const MContentRef& content, MControl* parent, const MString& title) {
  RunHelpWindow(content, parent, title, false);
}

// In mode 1 a control without help gets a message saying so; in any other mode nothing is shown.
void ShowContextHelp(MControl* control, int32_t mode) {
  if (control == nullptr) return;
  MString page;
  MControl* described = nullptr;
  const bool defined = ComposeContextHelp(*control, page, described);
  // described is set even when no help was found, so the root is available for both windows.
  MControl* root = described->GetRootControl();
  if (!defined) {
    if (mode == 1)
      ShowNoHelpWindow(
          MContentRef::FromText(TranslateText(MString("Sorry, no help is defined for this control.")), kPlainText),
          root, MString());
    return;
  }
  MSTML* document = new MSTML;
  document->SetText(page);
  MContentRef content;
  content.GetWritableData().SetSTMLObject(document);
  // The documentation is generated only after the help window has closed with the browser button;
  // closing it any other way writes nothing.
  if (ShowHelpWindow(content, root, MString())) OpenDocumentationInBrowser(*described);
}
