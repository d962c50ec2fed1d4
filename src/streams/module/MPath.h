#pragma once
// Path texts in the normal form: absolute (a leading '/'), '/' as the only
// separator, no trailing '/' (except the root "/" itself). None of these
// touch the file system.

#include "foundation/MString.h"

// folder + '/' + relative, with leading "../" steps of relative taken off the
// end of folder: JoinPath("/a/b", "../c") is "/a/c".
MString JoinPath(const MString& folder, const MString& relative);
// The text before the last '/'; "/" for an entry of the root; empty without '/'.
MString GetFolderOfPath(const MString& path);
// The text after the last '/', or the whole path.
MString GetFileNameOfPath(const MString& path);
// The file name without its last '.' and what follows.
MString GetBaseNameOfPath(const MString& path);
// The path with the text after the file name's last '.' replaced (a '.' is
// added when the file name has none); extension without dot.
MString ReplaceExtension(const MString& path, const MString& extension);
