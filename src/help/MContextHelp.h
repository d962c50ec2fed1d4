#pragma once
// Context help: the rich-text page a control's help request shows (its own
// help, the help of what lies inside it, the general usage of its kind) and
// the documentation of its window opened in the desktop's browser.
//
// Threads: GUI thread.

#include "foundation/MString.h"

#include <cstdint>

class MControl;

// The help list of the controls inside the control: its caption buttons'
// help, then each shown, listed child's "info", a help group by its
// children's entries. Empty for a control that does not describe them.
MString CollectSubControlHelp(MControl& control);

// The page of the control's help (the tag sets, then the body) and the
// control it describes after following "useparenthelp"; false when no help
// is defined.
bool ComposeContextHelp(MControl& control, MString& page, MControl*& described);

// The path beside the file or folder the first path names.
MString ResolveRelativePath(const MString& path, const MString& relative);

// The folder name of a control's written documentation: the id without the
// maker word, made safe for a single name ("window" when nothing is left).
MString DocumentationFolderName(const MString& id);
// The user's own folder of written pages: "Documentations" in the maker's
// folder of the user's cache folder ($XDG_CACHE_HOME, else ~/.cache).
MString DocumentationsFolder();
// The page of the control in it: <name>/<name>_documentation.htm.
MString DocumentationPagePath(MControl& control);

// Writes the control's documentation page and hands it to the desktop's
// opener; failures are shown in an error window owned by the control. The
// Documentations folder is made 0700, and refused when it is a link or not
// the user's own.
void OpenDocumentationInBrowser(MControl& control);

class MContentRef;

// The modal help window "help" over the parent with the content; true when
// the user left it with "View in web browser".
bool ShowHelpWindow(const MContentRef& content, MControl* parent, const MString& title);
// The same window without that button.
void ShowNoHelpWindow(const MContentRef& content, MControl* parent, const MString& title);
// Shows the control's help; mode 1 (an explicit request) tells the user
// when there is none, any other mode stays silent. "View in web browser"
// writes and opens the documentation after the window has gone.
void ShowContextHelp(MControl* control, int32_t mode);
