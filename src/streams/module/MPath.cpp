/*
 * Cuts, joins and compares path texts by the positions of '/' and '.'; only NormalizePath depends
 * on more than its arguments, as it asks for the current directory. JoinPath is where ".." steps
 * are resolved, and GetRelativePath builds its answer through it, one step at a time. The
 * extension functions let a '.' count only in the last part of the path, not in a folder's name.
 * No state is kept between calls.
 */
#include "streams/module/MPath.h"

#include "streams/module/MFile.h"

#include <vector>

namespace {

bool StartsWith(const MString& text, const char* prefix) {
  int32_t i = 0;
  for (; prefix[i] != 0; ++i) {
    if (i >= text.GetLength() || text.GetChar(i) != static_cast<char16_t>(prefix[i])) {
      return false;
    }
  }
  return true;
}

bool EndsWith(const MString& text, const char* suffix) {
  int32_t n = 0;
  while (suffix[n] != 0) {
    ++n;
  }
  int32_t start = text.GetLength() - n;
  // A suffix longer than the text gives a negative start, which must not reach GetChar.
  if (start < 0) {
    return false;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (text.GetChar(start + i) != static_cast<char16_t>(suffix[i])) {
      return false;
    }
  }
  return true;
}

// The parts between '/' separators; leading separators give nothing, and a
// trailing one gives no empty last part.
std::vector<MString> SplitPath(const MString& path) {
  // Two separators in a row inside the path do give an empty part: "a//b" splits into "a", "" and
  // "b". JoinPath drops it again, since joining an empty text changes nothing.
  std::vector<MString> parts;
  int32_t length = path.GetLength();
  int32_t start = 0;
  while (start < length && path.GetChar(start) == u'/') {
    ++start;
  }
  while (start < length) {
    int32_t next = path.Find(u'/', start);
    if (next < 0) {
      parts.push_back(path.Mid(start, length - start));
      break;
    }
    parts.push_back(path.Mid(start, next - start));
    start = next + 1;
  }
  return parts;
}

bool IsAbsolute(const MString& path) { return path.GetLength() > 0 && path.GetChar(0) == u'/'; }

}  // namespace

MString JoinPath(const MString& folderIn, const MString& relativeIn) {
  if (folderIn.IsEmpty()) {
    return relativeIn;
  }
  if (relativeIn.IsEmpty()) {
    return folderIn;
  }
  MString folder(folderIn);
  MString relative(relativeIn);
  if (folder.GetChar(folder.GetLength() - 1) != u'/') {
    folder.Append("/");
  }
  if (relative.GetChar(0) == u'/') {
    relative.Delete(0, 1);
  }
  // Each turn trades one leading ".." for the last step of folder: "/a/b/" with "../c" becomes
  // "/a/" with "c". The length test ends the loop at the root and at an emptied folder; ".." steps
  // left over then stay in the result.
  while (folder.GetLength() > 1 && (StartsWith(relative, "../") || relative == MString(".."))) {
    // A folder that itself ends in a ".." step cannot be climbed out of.
    if (EndsWith(folder, "../") && (folder.GetLength() == 3 || folder.GetChar(folder.GetLength() - 4) == u'/')) {
      break;
    }
    relative.Delete(0, 3);
    // The search starts before the closing '/', or it would find that one and cut nothing off.
    int32_t cut = folder.FindLast(u'/', folder.GetLength() - 2);
    folder = cut < 0 ? MString() : folder.Mid(0, cut + 1);
  }
  return folder + relative;
}

MString GetFolderOfPath(const MString& path) {
  int32_t last = path.FindLast(u'/');
  if (last < 0) {
    return MString();
  }
  // "/a" gives "/", while the root itself falls through and gives an empty text.
  if (last == 0 && path.GetLength() > 1) {
    return MString("/");
  }
  return path.Mid(0, last);
}

MString GetFileNameOfPath(const MString& path) {
  int32_t last = path.FindLast(u'/');
  if (last < 0) {
    return path;
  }
  return path.Mid(last + 1, path.GetLength() - last - 1);
}

MString GetBaseNameOfPath(const MString& path) {
  MString name = GetFileNameOfPath(path);
  int32_t dot = name.FindLast(u'.');
  return dot < 0 ? name : name.Mid(0, dot);
}

MString ReplaceExtension(const MString& path, const MString& extension) {
  int32_t slash = path.FindLast(u'/');
  if (slash < 0) {
    // With -1 here, a name with neither '/' nor '.' would pass the test below as if it had a dot.
    slash = 0;
  }
  int32_t dot = path.FindLast(u'.');
  MString result;
  // In "/a.b/c" the last '.' (2) lies before the last '/' (4), so it belongs to a folder and the
  // extension is appended.
  if (dot >= slash) {
    result = path.Mid(0, dot + 1);
  } else {
    result = path;
    result.Append(".");
  }
  result.Append(extension);
  return result;
}

MString MFile::NormalizePath(const MString& path) {
  if (path.IsEmpty()) {
    return path;
  }
  MString result;
  if (IsAbsolute(path)) {
    result = path;
  } else {
    result = GetCurrentDirectory();
    if (!EndsWith(result, "/")) {
      result.Append("/");
    }
    result.Append(path);
  }
  int32_t length = result.GetLength();
  if (length > 1 && result.GetChar(length - 1) == u'/') {
    result.Delete(length - 1, 1);
  }
  return result;
}

MString MFile::ConvertStoredPath(const MString& path) {
  MString result(path);
  result.ReplaceChar(u'\\', MString("/"));
  return result;
}

MString MFile::GetRelativePath(const MString& path, const MString& base) {
  if (path == base) {
    return MString();
  }
  std::vector<MString> pathParts = SplitPath(path);
  std::vector<MString> baseParts = SplitPath(base);
  size_t common = 0;
  size_t limit = pathParts.size() < baseParts.size() ? pathParts.size() : baseParts.size();
  while (common < limit && pathParts[common] == baseParts[common]) {
    ++common;
  }
  // Two absolute paths always share the root.
  if (common == 0 && !(IsAbsolute(path) && IsAbsolute(base))) {
    return path;
  }
  MString result;
  for (size_t i = common; i < baseParts.size(); ++i) {
    // JoinPath does not climb out of a folder ending in "..", so these steps add up: two of them
    // give "../..".
    result = JoinPath(result, MString(".."));
  }
  // From base "/a/d" to path "/a/b/c" one part is common, so one ".." is followed by "b" and "c":
  // "../b/c".
  for (size_t i = common; i < pathParts.size(); ++i) {
    result = JoinPath(result, pathParts[i]);
  }
  return result;
}

MString MFile::GetExtension(const MString& path) {
  MString name = GetFileNameOfPath(path);
  int32_t dot = name.FindLast(u'.');
  return dot < 0 ? MString() : name.Mid(dot + 1, name.GetLength() - dot - 1);
}

MString MFile::RemoveExtension(const MString& name) {
  const MString extension = GetExtension(name);
  if (extension.IsEmpty()) return name;
  // The extra 1 is the dot: "a.tar.gz" loses 2 + 1 characters and leaves "a.tar". A name ending in
  // a bare dot has an empty extension and was returned whole above.
  return name.Mid(0, name.GetLength() - extension.GetLength() - 1);
}
