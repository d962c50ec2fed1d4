#pragma once
// What the file browser's create, rename and delete buttons share: asking
// for a name or a confirmation, checking a typed name before it reaches
// the file system, refusing to delete folders that must stay, deleting a
// folder tree, and telling the user about a failure.
//
// A typed name is trimmed of characters up to 32 at both ends; it is then
// refused when it is empty, ".", "..", holds "/" or "\" or a character
// below 32, or is longer than 255 UTF-8 bytes. A new folder's name may hold
// "/" for nested folders; every part is checked the same way, so the
// result lies under the selected folder.
//
// Threads: GUI thread; the dialogs run modally before any lock is taken.

#include "foundation/MString.h"

class MControl;
class MException;

class MFileOperations {
 public:
  // The text-entry dialog with the prompt `format` ("{0}" = `shown`),
  // starting with `name`; false when cancelled. The answer comes trimmed.
  static bool AskName(MControl* owner, const char* format, const MString& shown, MString& name);
  // The yes/no question `format` ("{0}" = `shown`), No the default.
  static bool Confirm(MControl* owner, const char* format, const MString& shown);
  static MString Trim(const MString& name);
  // A name for an entry of a folder (never a path).
  static bool IsUsableName(const MString& name);
  // A relative path of new folders: every part a usable name; an empty
  // path (spaces only) creates nothing and is allowed.
  static bool IsUsableFolderPath(const MString& path);
  // Shows "Sorry, the name "{0}" cannot be used."
  static void RefuseName(MControl* owner, const MString& name);
  // The empty path, "/", the home folder and every folder that holds it.
  static bool IsProtectedFolder(const MString& path);
  // Shows "Sorry, this folder cannot be deleted."
  static void RefuseDelete(MControl* owner);
  // Everything below and the folder itself; a symbolic link met inside is
  // removed, never followed.
  static void DeleteTree(const MString& path);
  // Whether `path` is a symbolic link itself.
  static bool IsLink(const MString& path);
  // The exception's message as plain text.
  static void ShowFailure(MControl* owner, const MException& failure);
};

class MButton;
class MLayout;

// A button of the browser's rows: translated text, no tab stop, the plain
// look with `noBackground`, appended to the row; the caller connects its
// click event.
MButton* MakeBrowserButton(MControl* owner, MLayout& row, const char* text, const char* id, bool noBackground);
