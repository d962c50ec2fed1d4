#include "dialogs/MDirectoryTreeDynamic.h"

#include "dialogs/MPathIcon.h"
#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MStringList.h"
#include "graphics/MTextLayout.h"
#include "platform/system/file_system.h"
#include "streams/MEncoding.h"
#include "streams/module/MFile.h"
#include "streams/module/MPath.h"

#include <cerrno>

// Single line, centred vertically.
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

namespace {

bool IsHidden(const MString& name) { return name.GetLength() > 0 && name.GetChar(0) == u'.'; }

// 0, or why the folder cannot be listed; the empty path is the top of all
// folders, which always can.
int ListingError(const MString& path) {
  return path.IsEmpty() ? 0 : vellisant::platform::can_list_folder(ToUTF8String(path));
}

[[noreturn]] void ThrowCannotList(const MString& path) {
  throw MException(MStringFormatter::Create(MString("Could not access path \"{0}\" to get file list."))
                       .AddArgument(path)
                       .GetResult());
}

}  // namespace

MDirectoryTreeDynamic::MDirectoryTreeDynamic(const MString& path, bool showFiles, bool loadIcons)
    : name(path), basePath(path), options(uint8_t((showFiles ? kShowFiles : 0) | (loadIcons ? kLoadIcons : 0))) {}

MDirectoryTreeDynamic::MDirectoryTreeDynamic(const MString& parentPath, bool loadIcons, const MString& name_,
                                             bool isFile_, bool showFiles, const MString& rootPath)
    : name(name_), isFile(isFile_), options(uint8_t((showFiles ? kShowFiles : 0) | (loadIcons ? kLoadIcons : 0))) {
  if (!loadIcons) return;
  const MString path = JoinPath(parentPath, name);
  LoadPathIcon(path, icon, 16, rootPath);
  font = ReadDirectorySettingsFont(path);
}

MDirectoryTreeDynamic::~MDirectoryTreeDynamic() { DeleteChildren(); }

void MDirectoryTreeDynamic::DeleteChildren() noexcept {
  for (MDirectoryTreeDynamic* child : children) delete child;
  children.Clear();
}

const MDirectoryTreeDynamic* MDirectoryTreeDynamic::Top() const noexcept {
  const MDirectoryTreeDynamic* top = this;
  while (top->parent) top = top->parent;
  return top;
}

MString MDirectoryTreeDynamic::GetPath() const {
  const MDirectoryTreeDynamic* top = Top();
  if (top == this) return basePath;
  MString path = name;
  for (const MDirectoryTreeDynamic* p = parent; p != top; p = p->parent) path = JoinPath(p->name, path);
  return JoinPath(top->basePath, path);
}

void MDirectoryTreeDynamic::AppendListed(const MString& path, const MStringList& names, bool files) {
  const MString& rootPath = Top()->basePath;
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    const MString& entry = names[i];
    if (IsHidden(entry)) continue;
    auto* child = new MDirectoryTreeDynamic(path, (options & kLoadIcons) != 0, entry, files,
                                            (options & kShowFiles) != 0, rootPath);
    child->parent = this;
    child->depth = depth + 1;
    if (children.GetCount() > 0) {
      MDirectoryTreeDynamic* last = children[children.GetCount() - 1];
      last->nextSibling = child;
      child->previousSibling = last;
    }
    children.Add(child);
  }
}

void MDirectoryTreeDynamic::FillChildren() {
  if (isFile) return;
  const MString path = GetPath();
  // The listing lists an unreadable folder as empty: asked first, so such a
  // folder is told apart from an empty one. A folder gone meanwhile is
  // simply empty.
  const int error = ListingError(path);
  if (error != 0 && error != ENOENT && error != ENOTDIR) ThrowCannotList(path);
  MStringList names;
  MFile::FindFiles(true, false, path, path, false, names, nullptr, nullptr);
  names.Sort();
  AppendListed(path, names, false);
  if ((options & kShowFiles) == 0) return;
  names.Clear();
  MFile::FindFiles(false, true, path, path, false, names, nullptr, nullptr);
  names.Sort();
  AppendListed(path, names, true);
}

bool MDirectoryTreeDynamic::HasNoSubfolders() {
  if ((fillState & kFilled) != 0) return children.GetCount() == 0;
  if ((fillState & kProbed) != 0) return (fillState & kProbeFoundNone) != 0;
  if (isFile) return true;
  fillState = uint8_t((fillState | kProbed) & ~kProbeFoundNone);
  const MString path = GetPath();
  // A folder that cannot be read keeps its box; opening it shows nothing.
  if (ListingError(path) != 0) return false;
  try {
    MFileFinder finder(path, true, false, nullptr);
    MDirectoryEntry entry;
    bool found = false;
    while (!found && finder.Next(entry)) found = !IsHidden(entry.name);
    if (!found) fillState |= kProbeFoundNone;
  } catch (const MException&) {
    return false;
  }
  return (fillState & kProbeFoundNone) != 0;
}

MContentRef MDirectoryTreeDynamic::GetContent() const {
  if (!parent) return rootContent;
  MContentRef content = MContentRef::FromText(name, kTextFlags);
  MContentData& data = content.GetWritableData();
  if (icon.GetWidth() != 0 && icon.GetHeight() != 0) data.SetBitmap(const_cast<MBitmap*>(&icon));
  if (font != -1) data.font = font;
  return content;
}

void MDirectoryTreeDynamic::EnsureChildren() {
  if ((fillState & kFilled) != 0) return;
  try {
    FillChildren();
  } catch (...) {
    // Listed and empty: later walks pass through; closing and opening
    // lists it again.
    DeleteChildren();
    fillState |= kFilled;
    throw;
  }
  fillState |= kFilled;
}

void MDirectoryTreeDynamic::SetOpen(bool open) noexcept {
  if (open) {
    flags |= kOpen;
    return;
  }
  flags = uint8_t(flags & ~kOpen);
  DeleteChildren();
  fillState = uint8_t(fillState & ~kFilled);
}
