#include "streams/module/MFile.h"

#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "platform/system/file_system.h"
#include "platform/system/process.h"
#include "platform/system/special_folders.h"
#include "streams/MEncoding.h"
#include "streams/module/MPath.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform = vellisant::platform;

namespace {

const char kMakerFolder[] = "Quorvane";

// The translated message with its paths, then a blank and the system's text
// of the error.
[[noreturn]] void ThrowFileError(const char* pattern, int error, const MString& first = MString(),
                                 const MString& second = MString()) {
  MString message =
      MStringFormatter::Create(TranslateText(MString(pattern))).AddArgument(first).AddArgument(second).GetResult();
  if (error != 0) {
    MString reason = FormatSystemErrorText(error);
    if (!reason.IsEmpty()) {
      message.Append(" ");
      message.Append(reason);
    }
  }
  throw MException(message, MException::CodeGeneral);
}

std::string Native(const MString& path) { return ToUTF8String(path); }

bool Status(const MString& path, platform::file_status& status) {
  return platform::stat_path(Native(path), status) == 0;
}

// Whether the entry itself is a symbolic link (Status follows links).
bool IsSymbolicLink(const MString& path) {
  platform::file_status status;
  return platform::link_stat_path(Native(path), status) == 0 && status.is_symbolic_link;
}

MString SpecialFolder(platform::special_folder kind) {
  std::string path;
  if (int error = platform::special_folder_path(kind, path)) {
    ThrowFileError("Could not retrieve system path.", error);
  }
  return FromUTF8String(path);
}

// The first folder of $XDG_DATA_DIRS, where installed data of all users is
// found; relative entries are ignored as the XDG rules say.
MString SharedDataFolder() {
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string first = dirs != nullptr ? std::string(dirs) : std::string();
  first = first.substr(0, first.find(':'));
  while (first.size() > 1 && first.back() == '/') {
    first.pop_back();
  }
  return FromUTF8String(!first.empty() && first[0] == '/' ? first : std::string("/usr/local/share"));
}

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsHexDigit(char16_t c) { return IsAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// Percent-encodes the UTF-8 bytes of text except ASCII letters, digits and
// the characters in keep; with keepEscapes a '%' that starts an escape stays.
std::string PercentEncode(const MString& text, const char* keep, bool keepEscapes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string bytes = ToUTF8String(text);
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    bool plain = (c < 0x80 && (IsAsciiLetter(c) || IsAsciiDigit(c))) ||
                 (c > 0x20 && c < 0x7F && std::string(keep).find(static_cast<char>(c)) != std::string::npos);
    // A '%' that already starts an escape stays as it is.
    if (keepEscapes && c == '%' && i + 2 < bytes.size() && IsHexDigit(static_cast<unsigned char>(bytes[i + 1])) &&
        IsHexDigit(static_cast<unsigned char>(bytes[i + 2]))) {
      plain = true;
    }
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

bool HasSchemeNoCase(const MString& address, const char* scheme) {
  int32_t n = 0;
  while (scheme[n] != 0) {
    ++n;
  }
  if (address.GetLength() <= n || address.GetChar(n) != u':') {
    return false;
  }
  for (int32_t i = 0; i < n; ++i) {
    char16_t c = address.GetChar(i);
    if (c >= u'A' && c <= u'Z') {
      c = static_cast<char16_t>(c + 32);
    }
    if (c != static_cast<char16_t>(scheme[i])) {
      return false;
    }
  }
  return true;
}

// A plain mail address: one '@', a local part of letters, digits and
// ".!$'*+-/=^_`{|}~", and a domain of letters, digits, '-' and '.'. Nothing
// that a mail program would read as a header, a query or a second address.
bool IsPlainMailAddress(const MString& address) {
  int32_t at = address.Find(u'@');
  int32_t length = address.GetLength();
  if (at <= 0 || at == length - 1 || address.Find(u'@', at + 1) >= 0) {
    return false;
  }
  static const char kLocalExtras[] = ".!$'*+-/=^_`{|}~";
  for (int32_t i = 0; i < at; ++i) {
    char16_t c = address.GetChar(i);
    bool extra = c < 0x80 && c != 0 && std::string(kLocalExtras).find(static_cast<char>(c)) != std::string::npos;
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && !extra) {
      return false;
    }
  }
  for (int32_t i = at + 1; i < length; ++i) {
    char16_t c = address.GetChar(i);
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != u'-' && c != u'.') {
      return false;
    }
  }
  return address.GetChar(at + 1) != u'.' && address.GetChar(length - 1) != u'.';
}

// Whether an opener was started.
bool OpenAddress(const MString& address) {
  return !address.IsEmpty() && platform::open_url(ToUTF8String(address)) == 0;
}

}  // namespace

// Folders

void MFile::GetDriveList(MStringList& list) { list.Add(MString("/")); }

MString MFile::GetCurrentDirectory() {
  std::string folder;
  if (platform::current_folder(folder) != 0 || folder.empty()) {
    return MString("/");
  }
  while (folder.size() > 1 && folder.back() == '/') {
    folder.pop_back();
  }
  return FromUTF8String(folder);
}

// The well-known folders of this platform: XDG folders where the desktop
// defines them, the usual system folders otherwise. Kinds without a shared
// form here (documents, desktop) give the user's own; kinds that name no
// folder on this system (programs, start menus) are refused.
MString MFile::GetSystemPath(int32_t kind) {
  switch (kind) {
    case kData:
      return JoinPath(SharedDataFolder(), MString(kMakerFolder));
    case kUserData:
      return JoinPath(SpecialFolder(platform::special_folder::config_home), MString(kMakerFolder));
    case kUser:
      return GetFolderOfPath(SpecialFolder(platform::special_folder::documents));
    case kDocuments:
    case kUserDocuments:
      return SpecialFolder(platform::special_folder::documents);
    case kDesktop:
    case kUserDesktop:
      return SpecialFolder(platform::special_folder::desktop);
    case kSystem:
      return MString("/usr");
    case kFonts:
      return SpecialFolder(platform::special_folder::system_fonts);
    case kTemp:
      return SpecialFolder(platform::special_folder::temp);
    default:
      break;
  }
  ThrowFileError("Could not retrieve system path.", 0);
}

bool MFile::Exists(const MString& path) {
  if (path.IsEmpty()) {
    return true;
  }
  platform::file_status status;
  return Status(path, status);
}

bool MFile::IsFolder(const MString& path) {
  if (path.IsEmpty()) {
    return true;
  }
  platform::file_status status;
  return Status(path, status) && status.is_folder;
}

bool MFile::DirectoryExists(const MString& path) { return IsFolder(path); }

void MFile::CreateFolder(const MString& path) {
  if (IsFolder(path)) {
    return;
  }
  if (int error = platform::make_folder(Native(path))) {
    ThrowFileError("Could not create path \"{0}\".", error, path);
  }
}

void MFile::CreatePath(const MString& path) {
  if (IsFolder(path)) {
    return;
  }
  for (int32_t at = path.Find(u'/', 0); at >= 0; at = path.Find(u'/', at + 1)) {
    CreateFolder(path.Mid(0, at));
  }
  CreateFolder(path);
  if (!IsFolder(path)) {
    ThrowFileError("Could not create path \"{0}\".", 0, path);
  }
}

void MFile::RenameFile(const MString& oldPath, const MString& newPath) {
  // Names are compared as the file system does: exactly.
  if (oldPath == newPath) {
    return;
  }
  if (int error = platform::rename_no_replace(Native(oldPath), Native(newPath))) {
    ThrowFileError("Could not rename file \"{0}\" to \"{1}\".", error, oldPath, newPath);
  }
}

void MFile::DeleteFile(const MString& path) {
  if (int error = platform::remove_file(Native(path))) {
    ThrowFileError("Could not delete file \"{0}\".", error, path);
  }
}

void MFile::RemoveFolder(const MString& path) {
  if (int error = platform::remove_folder(Native(path))) {
    ThrowFileError("Could not remove directory \"{0}\".", error, path);
  }
}

// Listings

struct MFileFinder::Listing {
  platform::folder_listing folder;
};

MFileFinder::MFileFinder(const MString& path, bool includeFolders, bool includeFiles, const MFileFilterList* filters)
    : path_(path), includeFolders_(includeFolders), includeFiles_(includeFiles), filters_(filters) {
  if (path.IsEmpty()) {
    rootPending_ = includeFolders;
    return;
  }
  platform::file_status status;
  int error = platform::stat_path(Native(path), status);
  if (error != 0 || !status.is_folder) {
    ThrowFileError("Could not access path \"{0}\" to get file list.", error != 0 ? error : ENOTDIR, path);
  }
  listing_ = new Listing;
  if (listing_->folder.open(Native(path)) != 0) {
    delete listing_;
    listing_ = nullptr;
  }
}

MFileFinder::~MFileFinder() { delete listing_; }

bool MFileFinder::Accepts(const MFileFilterList* filters, const MString& name) {
  if (filters == nullptr) {
    return true;
  }
  MString extension = MFile::GetExtension(name);
  for (int32_t i = 0; i < filters->GetCount(); ++i) {
    const MFileFilter* filter = filters->GetAt(i);
    if (filter == nullptr) {
      continue;
    }
    const MStringList& extensions = filter->extensions;
    // The extensions are the system's own names, matched without regard to
    // case: "WAV" is a "wav" file.
    if (extensions.GetCount() == 0 ||
        (!extension.IsEmpty() && extensions.BinarySearch(0, extensions.GetCount() - 1, extension) >= 0)) {
      return true;
    }
  }
  return false;
}

bool MFileFinder::Next(MDirectoryEntry& entry) {
  if (rootPending_) {
    rootPending_ = false;
    entry.name = MString("/");
    entry.isFolder = true;
    return true;
  }
  if (listing_ == nullptr) {
    return false;
  }
  platform::folder_entry found;
  while (listing_->folder.next(found)) {
    MString name = FromUTF8String(found.name);
    bool accepted = found.is_folder ? includeFolders_ : (includeFiles_ && Accepts(filters_, name));
    if (accepted) {
      entry.name = name;
      entry.isFolder = found.is_folder;
      return true;
    }
  }
  delete listing_;
  listing_ = nullptr;
  return false;
}

namespace {

// Identity of a folder, to notice a link that leads back into the tree.
struct FolderId {
  uint64_t device;
  uint64_t inode;
};

bool FolderIdOf(const MString& path, FolderId& id) {
  platform::file_status status;
  if (!Status(path, status)) {
    return false;
  }
  id = FolderId{status.device, status.inode};
  return true;
}

void ListFilesBelow(bool includeFolders, bool includeFiles, const MString& folder, const MString& prefix, bool recurse,
                    MStringList& list, const MFileFilterList* filters, MFileListCallback* callback,
                    std::vector<FolderId>& ancestors) {
  if (callback != nullptr && !callback->ShouldList(folder)) {
    return;
  }
  MFileFinder finder(folder, includeFolders || recurse, includeFiles, filters);
  MDirectoryEntry entry;
  while (finder.Next(entry)) {
    MString relative = JoinPath(prefix, entry.name);
    if (!entry.isFolder) {
      list.Add(relative);
      continue;
    }
    if (includeFolders) {
      list.Add(relative);
    }
    if (!recurse) {
      continue;
    }
    MString below = JoinPath(folder, entry.name);
    FolderId id;
    if (!FolderIdOf(below, id)) {
      continue;
    }
    // A symbolic link back to a folder being listed would never end.
    bool cycle = false;
    for (const FolderId& ancestor : ancestors) {
      cycle = cycle || (ancestor.device == id.device && ancestor.inode == id.inode);
    }
    if (cycle) {
      continue;
    }
    ancestors.push_back(id);
    ListFilesBelow(includeFolders, includeFiles, below, relative, recurse, list, filters, callback, ancestors);
    ancestors.pop_back();
  }
}

}  // namespace

void MFile::ListFiles(bool includeFolders, bool includeFiles, const MString& folder, const MString& prefix,
                      bool recurse, MStringList& list, const MFileFilterList* filters, MFileListCallback* callback) {
  std::vector<FolderId> ancestors;
  FolderId id;
  if (FolderIdOf(folder, id)) {
    ancestors.push_back(id);
  }
  ListFilesBelow(includeFolders, includeFiles, folder, prefix, recurse, list, filters, callback, ancestors);
}

void MFile::FindFiles(bool includeFolders, bool includeFiles, const MString& base, const MString& pathIn, bool recurse,
                      MStringList& list, const MFileFilterList* filters, MFileListCallback* callback) {
  MString path = NormalizePath(pathIn);
  MString prefix = base.IsEmpty() ? path : GetRelativePath(path, NormalizePath(base));
  if (IsFolder(path)) {
    ListFiles(includeFolders, includeFiles, path, prefix, recurse, list, filters, callback);
    if (!recurse && list.GetCount() > 1) {
      list.Sort();
    }
    return;
  }
  if (!path.IsEmpty() && !Exists(path)) {
    return;
  }
  if (includeFiles && MFileFinder::Accepts(filters, path)) {
    list.Add(prefix);
  }
}

void MFile::ForEachFile(const MString& path, MFileEntryCallback callback, void* context, bool skipTopFolder) {
  if (!IsFolder(path) || IsSymbolicLink(path)) {
    callback(path, context, false);
    return;
  }
  MFileFinder finder(path, true, true, nullptr);
  MDirectoryEntry entry;
  while (finder.Next(entry)) {
    MString full = JoinPath(path, entry.name);
    if (entry.isFolder) {
      ForEachFile(full, callback, context, false);
    } else {
      callback(full, context, false);
    }
  }
  if (!skipTopFolder) {
    callback(path, context, true);
  }
}

void MFile::DeleteEntry(const MString& path, void*, bool isFolder) {
  if (isFolder) {
    RemoveFolder(path);
  } else {
    DeleteFile(path);
  }
}

// Programs and the desktop's opener

int32_t MFile::Execute(const MString& file, const MStringList* arguments, const MString& folder, bool wait) {
  std::vector<std::string> argv;
  if (arguments != nullptr) {
    for (int32_t i = 0; i < arguments->GetCount(); ++i) {
      argv.push_back(ToUTF8String(arguments->GetAt(i)));
    }
  }
  int exitCode = 0;
  if (int error = platform::run_program(Native(file), argv, Native(folder), wait, &exitCode)) {
    ThrowFileError("Could not execute file \"{0}\".", error, file);
  }
  return wait ? exitCode : 0;
}

MString MFile::PrepareWebAddress(const MString& addressIn) {
  if (addressIn.IsEmpty()) {
    return MString();
  }
  MString address(addressIn);
  if (address.Find(u':') < 0) {
    address = MString("http://") + address;
  }
  if (!HasSchemeNoCase(address, "http") && !HasSchemeNoCase(address, "https") && !HasSchemeNoCase(address, "mailto")) {
    return MString();
  }
  // Reserved characters keep their meaning; blanks, controls, quotes and
  // non-ASCII characters are escaped.
  return FromUTF8String(PercentEncode(address, ":/?#[]@!$&'()*+,;=-._~", true));
}

MString MFile::PrepareMailAddress(const MString& address, const MString& subject) {
  if (!IsPlainMailAddress(address)) {
    return MString();
  }
  MString text = MString("mailto:") + address;
  if (!subject.IsEmpty()) {
    text.Append("?subject=");
    text.Append(FromUTF8String(PercentEncode(subject, "-._~", false)));
  }
  return text;
}

bool MFile::ExecuteWWW(const MString& address) {
  return CallGuarded("MFile::ExecuteWWW", false, [&] { return OpenAddress(PrepareWebAddress(address)); });
}

bool MFile::ExecuteMail(const MString& address, const MString& subject) {
  return CallGuarded("MFile::ExecuteMail", false, [&] { return OpenAddress(PrepareMailAddress(address, subject)); });
}

bool MFile::OpenDocument(const MString& pathIn) {
  MString path = NormalizePath(pathIn);
  platform::file_status status;
  const int error = path.IsEmpty() ? ENOENT : platform::stat_path(Native(path), status);
  if (error != 0) {
    ThrowFileError("Could not execute file \"{0}\".", error, pathIn);
  }
  // The opener's own failure is not the file's: the caller says so.
  return platform::open_url(Native(path)) == 0;
}
