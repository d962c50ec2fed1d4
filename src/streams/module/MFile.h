#pragma once
// The file-system services as class-wide operations: well-known folders,
// existence tests, listings, creating, renaming and deleting, and starting
// programs, web addresses and mail. Paths come back in the normal form of
// MPath.h; failures are MException values (code 0) whose message names the
// path and ends with the system's text of the error.

#include <cstdint>

#include "foundation/MString.h"

class MFile {
 public:
  enum SystemFolder : int32_t {
    kData = 0,                 // shared data of the maker's programs
    kUserData = 1,             // the user's data of the maker's programs
    kUser = 2,                 // the folder above the documents folder
    kDocuments = 3,            // shared documents (the user's when none)
    kUserDocuments = 4,
    kProgramFiles = 5,
    kComponents = 6,
    kStartMenu = 7,
    kUserStartMenu = 8,
    kStartMenuPrograms = 9,
    kUserStartMenuPrograms = 10,
    kDesktop = 11,
    kUserDesktop = 12,
    kSystem = 13,
    kFonts = 14,
    kTemp = 15,
  };

  // Throws "Could not retrieve system path." for a kind outside 0..15.
  static MString GetSystemPath(int32_t kind);
  static MString GetCurrentDirectory();

  // True for the empty path (the top of all folders).
  static bool Exists(const MString& path);
  static bool IsFolder(const MString& path);
  static bool DirectoryExists(const MString& path);

  // Nothing when the folder exists.
  static void CreateFolder(const MString& path);
  // Creates the folder and every missing parent ('/' separators).
  static void CreatePath(const MString& path);
  // Renames or moves on one file system; never replaces an existing target.
  static void RenameFile(const MString& oldPath, const MString& newPath);
  static void DeleteFile(const MString& path);
  // Fails for a folder that is not empty.
  static void RemoveFolder(const MString& path);

  // Paths (MPath.cpp).
  // Relative paths are taken from the current folder; one trailing '/' goes.
  static MString NormalizePath(const MString& path);
  // Path relative to base (both in normal form); path itself when they share
  // nothing. Compared as the file system does: case matters.
  static MString GetRelativePath(const MString& path, const MString& base);
  // Text after the file name's last '.', case kept; empty without one.
  static MString GetExtension(const MString& path);
  // A path stored by older files, with '\' separators, in '/' form.
  static MString ConvertStoredPath(const MString& path);
};
