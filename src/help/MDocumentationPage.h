#pragma once
// The written documentation of a window: one HTML page with the pictures of
// its controls in "images" beside it (catalogue pictures in
// "images/controls"), and the command that asks where to save it.
//
// Emptying the images folder before a run deletes only what an earlier run
// wrote: the manifest "images/.generated" lists those files with their
// SHA-256, and a file is deleted only while it lies directly in "images" or
// "images/controls", is a regular file (links are never followed) and still
// has that hash. Other files stay.
//
// Module texts and the raw inclusion files come from the module's
// documentation folder by their bare names, never from the current folder.
//
// Threads: GUI thread.

#include "foundation/MString.h"
#include "foundation/MStringList.h"

class MControl;
class MStream;

// Writes the page of the control's window at the absolute path, with its
// pictures. Failures are shown in an error window owned by the control.
void GenerateDocumentation(MControl& control, const MString& path);

// Writes "styles.css", the style sheet the pages link, into the absolute
// folder, replacing one there. Throws the file's MException.
void WriteDocumentationStyleSheet(const MString& folder);

// Copies every byte of the file at the absolute path to the stream when it
// is a regular file of at most 4 MiB; anything else does nothing.
void AppendFileIfPresent(const MString& path, MStream& stream);

// Names of extra section files in the documentation folder, filled by the
// module at start-up and emptied at shut-down.
MStringList& DocumentationSectionFiles();

// The documentation command behind the caption's Help button with Ctrl,
// Alt and Shift: asks for a file through the installed save dialog and
// writes the page there; without a save dialog the user is told so.
void RunDocumentationCommand(MControl& control);

// The name of the manifest of generated pictures inside "images".
inline const char* DocumentationManifestName() { return ".generated"; }
