#pragma once
// The file-system services as class-wide operations: well-known folders,
// existence tests, listings, creating, renaming and deleting, and starting
// programs, web addresses and mail. Paths come back in the normal form of
// MPath.h; failures are MException values (code 0) whose message names the
// path and ends with the system's text of the error.

#include "foundation/MString.h"
#include "foundation/MStringList.h"
#include "streams/module/MFileFilter.h"

#include <cstdint>

// One entry of a folder listing.
struct MDirectoryEntry {
  MString name;  // without the folder
  bool isFolder = false;
};

// Asked before a folder is listed; false skips it (and what is below it).
class MFileListCallback {
 public:
  virtual bool ShouldList(const MString& folder) = 0;

 protected:
  ~MFileListCallback() = default;
};

// Called by MFile::ForEachFile for every entry of a tree.
using MFileEntryCallback = void (*)(const MString& path, void* context, bool isFolder);

class MFile {
 public:
  enum SystemFolder : int32_t {
    kData = 0,       // shared data of the maker's programs
    kUserData = 1,   // the user's application data of the maker's programs
    kUser = 2,       // the folder above the documents folder
    kDocuments = 3,  // shared documents (the user's when none)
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

  // The maker's folders: kData below the first $XDG_DATA_DIRS folder,
  // kUserData below $XDG_CONFIG_HOME (~/.config). Throws "Could not retrieve
  // system path." for a kind outside 0..15 and for the kinds that name no
  // folder here: kProgramFiles, kComponents and the four start menus.
  static MString GetSystemPath(int32_t kind);
  static MString GetCurrentDirectory();
  // Appends the roots of the file system in the system's order: here the
  // one root "/".
  static void GetDriveList(MStringList& list);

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

  // Listings append names (relative to the listed folder, '/'-joined) to
  // list in the order the system gives them. Recursion puts a folder's name
  // right before its contents.
  static void ListFiles(bool includeFolders, bool includeFiles, const MString& folder, const MString& prefix,
                        bool recurse, MStringList& list, const MFileFilterList* filters, MFileListCallback* callback);
  // The same for a path that may be a folder or a file, with names relative
  // to base (empty base: relative to nothing, the path itself leads).
  // Without recursion the whole list is sorted afterwards.
  static void FindFiles(bool includeFolders, bool includeFiles, const MString& base, const MString& path, bool recurse,
                        MStringList& list, const MFileFilterList* filters, MFileListCallback* callback);
  // Calls callback for every file below path and for every folder after
  // its contents (the top folder last, unless skipped). Symbolic links are
  // reported as files and never followed, so a tree walk stays inside it.
  static void ForEachFile(const MString& path, MFileEntryCallback callback, void* context, bool skipTopFolder);
  // ForEachFile callback that deletes what it is given: with ForEachFile it
  // deletes a whole tree.
  static void DeleteEntry(const MString& path, void* context, bool isFolder);

  // Starts a program (searched on the executable path when the name has no
  // '/') with an argument list that no shell reads; the working folder is
  // the child's alone. Returns the exit code when waiting, else 0. Throws
  // "Could not execute file "{0}"." when it cannot start.
  static int32_t Execute(const MString& file, const MStringList* arguments, const MString& folder, bool wait);
  // Opens an http, https or mailto address with the desktop's opener
  // ("http://" is put before an address without ':'); other addresses are
  // refused. False when no opener was started (a refused address, no
  // desktop opener). Never throws.
  static bool ExecuteWWW(const MString& address);
  // Opens a new mail to address (which must be a plain address) with the
  // subject. False when no opener was started (a refused address, no
  // desktop opener). Never throws.
  static bool ExecuteMail(const MString& address, const MString& subject);
  // Opens a local file or folder the user chose with the desktop's opener.
  // Throws "Could not execute file "{0}"." when it is not there; false when
  // no opener could be started.
  static bool OpenDocument(const MString& path);
  // The address ExecuteWWW hands on, percent-encoded where needed; empty
  // when the address is refused.
  static MString PrepareWebAddress(const MString& address);
  // The mailto address ExecuteMail hands on; empty when refused.
  static MString PrepareMailAddress(const MString& address, const MString& subject);

  // Paths (MPath.cpp).
  // Relative paths are taken from the current folder; one trailing '/' goes.
  static MString NormalizePath(const MString& path);
  // Path relative to base (both in normal form); path itself when they share
  // nothing. Compared as the file system does: case matters.
  static MString GetRelativePath(const MString& path, const MString& base);
  // Text after the file name's last '.', case kept; empty without one.
  static MString GetExtension(const MString& path);
  // The name without its extension and the dot before it; whole when the
  // extension is empty.
  static MString RemoveExtension(const MString& name);
  // A path stored by older files, with '\' separators, in '/' form.
  static MString ConvertStoredPath(const MString& path);
};

// The state of one folder listing. The empty path lists the top of all
// folders: the root "/" as a folder (when folders are included).
class MFileFinder {
 public:
  // Throws "Could not access path "{0}" to get file list." when path is not
  // a folder; a folder that cannot be read delivers nothing.
  MFileFinder(const MString& path, bool includeFolders, bool includeFiles, const MFileFilterList* filters);
  ~MFileFinder();
  MFileFinder(const MFileFinder&) = delete;
  MFileFinder& operator=(const MFileFinder&) = delete;

  // The next accepted entry, never "." or ".."; false when there is none.
  bool Next(MDirectoryEntry& entry);

  // Whether the filters accept a file name (no filters: every file).
  static bool Accepts(const MFileFilterList* filters, const MString& name);

 private:
  struct Listing;
  MString path_;
  bool includeFolders_;
  bool includeFiles_;
  const MFileFilterList* filters_;
  Listing* listing_ = nullptr;
  bool rootPending_ = false;
};
