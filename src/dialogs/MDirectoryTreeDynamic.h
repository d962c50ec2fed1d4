#pragma once
// The folder item of the directory tree: one folder (or, when the tree
// shows files, one file) listed from the file system only when the tree
// first needs its children, with a cached one-entry probe that tells
// whether it has subfolders at all, so expander boxes need no listing.
// Closing a folder discards its children; they are listed again when
// needed. The root stands for the tree's root path; the empty root path is
// the whole file system, whose one child is "/".
//
// Names that begin with "." are not listed. A symbolic link to a folder is
// listed and browsed as a folder.
//
// In the tree template's item contract: IsLeaf is HasNoSubfolders,
// EnsureChildren lists once (a listing that fails leaves the folder listed
// and empty, and its exception goes on), SetOpen discards on closing,
// GetText is the name.
//
// Threads: GUI thread, under the tree window's lock; listing and probing
// touch the file system synchronously.

#include "foundation/MList.h"
#include "foundation/MString.h"
#include "foundation/MTaggedValue.h"
#include "graphics/MBitmap.h"
#include "graphics/MNameText.h"
#include "values/MContentRef.h"

#include <cstdint>

class MDirectoryTreeDynamic : public MNameText {
 public:
  // Flag bits shared with the other item records.
  static constexpr uint8_t kCheckMask = 3;
  static constexpr uint8_t kEnabled = 4;
  static constexpr uint8_t kSelected = 8;
  static constexpr uint8_t kOpen = 16;
  static constexpr uint8_t kHasCheckBox = 32;
  // Options, copied from parent to child.
  static constexpr uint8_t kShowFiles = 1;
  static constexpr uint8_t kLoadIcons = 2;
  // Fill state.
  static constexpr uint8_t kFilled = 1;
  static constexpr uint8_t kProbed = 2;
  static constexpr uint8_t kProbeFoundNone = 4;

  // The root of `path`; it loads neither an icon nor settings.
  MDirectoryTreeDynamic(const MString& path, bool showFiles, bool loadIcons);
  // A child `name` of the folder `parentPath`. With icons on, it reads the
  // icon (never from above `rootPath`) and the font of the folder's
  // settings.
  MDirectoryTreeDynamic(const MString& parentPath, bool loadIcons, const MString& name, bool isFile, bool showFiles,
                        const MString& rootPath);
  ~MDirectoryTreeDynamic() override;
  MDirectoryTreeDynamic(const MDirectoryTreeDynamic&) = delete;
  MDirectoryTreeDynamic& operator=(const MDirectoryTreeDynamic&) = delete;

  // Appends the folder's subfolders, then (showing files) its files, each
  // group in no-case order; dot-names are left out. Throws "Could not
  // access path "{0}" to get file list." when the folder cannot be listed,
  // with nothing added. Neither reads nor sets the filled bit.
  void FillChildren();
  // True when the item is known to have no subfolders: from the children
  // once listed, else from the cached probe, which reads at most one
  // subfolder entry; a folder that cannot be read answers false.
  bool HasNoSubfolders();
  // The root's path, or the root path joined with the names down to here.
  MString GetPath() const;
  // The root shows the control's root content; other items their name
  // (flags 24) with their icon and font.
  MContentRef GetContent() const;
  // Every child deleted with its subtree; the list is empty after.
  void DeleteChildren() noexcept;

  // --- the tree template's contract ------------------------------------------------------
  bool IsLeaf() { return HasNoSubfolders(); }
  void EnsureChildren();
  bool ChildrenAvailable() const noexcept { return (fillState & kFilled) != 0; }
  // Closing also discards the children (the probe answer stays).
  void SetOpen(bool open) noexcept;
  bool IsOpen() const noexcept { return (flags & kOpen) != 0; }
  MString GetText() const { return name; }
  MString GetNameText() const override { return name; }
  uint8_t GetCheckState() const noexcept { return flags & kCheckMask; }

  MString name;  // the root's: its path
  bool isFile = false;
  MTaggedValue value;  // kind 2: owned, deleted with the item
  uint8_t flags = kEnabled | kHasCheckBox;
  MDirectoryTreeDynamic* parent = nullptr;
  MDirectoryTreeDynamic* nextSibling = nullptr;
  MDirectoryTreeDynamic* previousSibling = nullptr;
  int32_t depth = 0;
  uint8_t fillState = 0;
  MList<MDirectoryTreeDynamic*> children;  // owned, in display order
  MString basePath;                        // the root's full path; empty elsewhere
  uint8_t options = 0;
  MBitmap icon;             // 0 x 0 when none was loaded
  int32_t font = -1;        // MStdFont, -1: the control's own
  MContentRef rootContent;  // the root's row, set by its control

 private:
  const MDirectoryTreeDynamic* Top() const noexcept;
  void AppendListed(const MString& path, const MStringList& names, bool files);
};
