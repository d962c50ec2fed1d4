/*
 * Reads the icon and the font a folder sets for itself from two small files. Both entry points
 * bring the path into one form with NativeFolder, check that the folder can be listed and read
 * through ReadSmallRegularFile under a size limit. LoadPathIcon may climb towards the root and
 * stops at the first image that decodes; ReadDirectorySettingsFont looks in one folder only.
 */
#include "dialogs/MPathIcon.h"

#include "foundation/MException.h"
#include "graphics/MBitmap.h"
#include "graphics/base/MStyle.h"
#include "platform/system/file_system.h"
#include "streams/MEncoding.h"
#include "streams/MMemoryStream.h"
#include "streams/xml/MXMLItem.h"

#include <string>
#include <vector>

namespace {

const char kIconFileName[] = ".directoryicon";
const char kSettingsFileName[] = ".dirsettings";

// An existing folder that may be listed; the empty path is the root.
bool IsReadableFolder(const std::string& path) { return vellisant::platform::can_list_folder(path) == 0; }

// "/a/b//" becomes "/a/b", and "" and "//" become "/". IsWithin and the comparison with the top
// folder in LoadPathIcon rely on there being no trailing slash.
std::string NativeFolder(const MString& path) {
  std::string native = ToUTF8String(path);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  return native.empty() ? std::string("/") : native;
}

bool ReadSmallRegularFile(const std::string& path, int64_t limit, std::vector<uint8_t>& data) {
  // A negative limit must be refused before the cast, which would turn it into a huge unsigned
  // one.
  return limit >= 0 && vellisant::platform::read_small_regular_file(path, uint64_t(limit), data) == 0;
}

uint32_t ReadBigEndian32(const uint8_t* bytes) {
  // Widening each byte first keeps the shift by 24 out of the sign bit of int. The bytes 0, 0, 1,
  // 0 give 256.
  return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

// The image size from the PNG header, checked before anything is decoded.
bool HasIconSizedHeader(const std::vector<uint8_t>& data) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // A PNG starts with 8 signature bytes, a 4-byte chunk length and the type IHDR at 12; the width
  // follows at 16 and the height at 20, ending at 24.
  if (data.size() < 24) return false;
  for (int i = 0; i < 8; ++i) {
    if (data[size_t(i)] != kSignature[i]) return false;
  }
  if (data[12] != 'I' || data[13] != 'H' || data[14] != 'D' || data[15] != 'R') return false;
  const uint32_t width = ReadBigEndian32(data.data() + 16);
  const uint32_t height = ReadBigEndian32(data.data() + 20);
  // A small file can declare an enormous image, so the sides are limited before the decoder
  // reserves memory: 256 passes, 0 and 257 do not.
  return width >= 1 && height >= 1 && width <= uint32_t(kMaxPathIconSide) && height <= uint32_t(kMaxPathIconSide);
}

bool TryLoadIcon(const std::string& folder, MBitmap& icon) {
  const std::string file = folder == "/" ? folder + kIconFileName : folder + "/" + kIconFileName;
  std::vector<uint8_t> data;
  if (!ReadSmallRegularFile(file, kMaxPathIconFileSize, data) || !HasIconSizedHeader(data)) return false;
  MMemoryStream stream;
  stream.Write(data.data(), static_cast<int32_t>(data.size()));
  // Writing leaves the position at the end, and the decoder reads from the start.
  stream.Seek(0, MStream::kFromBeginning);
  // Decoded aside: a broken file must not leave half an image in the icon.
  MBitmap decoded;
  try {
    MBitmap::LoadPNG(decoded, stream);
  } catch (const MException&) {
    return false;
  }
  if (decoded.IsEmpty()) return false;
  icon.CopyFrom(decoded);
  return true;
}

bool IsWithin(const std::string& path, const std::string& root) {
  if (path == root) return true;
  // The slash test keeps "/home/ab" out of "/home/a". A root of "/" would fail it for "/home", so
  // the caller handles that root itself.
  return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

std::string ParentFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

void LoadPathIcon(const MString& path, MBitmap& icon, int32_t size, const MString& root) {
  (void)size;  // ".directoryicon" keeps its own pixel size; no shell icons here
  std::string folder = NativeFolder(path);
  if (!IsReadableFolder(folder)) return;
  const std::string top = NativeFolder(root);
  // Climbing only from inside top makes the loop end: each step drops the last component until
  // folder equals top. With the root "/home/u", the path "/home/u/x/y" tries y, x and u, then
  // stops.
  const bool ascend = top != "/" && IsWithin(folder, top);
  for (;;) {
    if (TryLoadIcon(folder, icon)) return;
    if (!ascend || folder == top) return;
    folder = ParentFolder(folder);
  }
}

int32_t ReadDirectorySettingsFont(const MString& folder) {
  // NativeFolder would turn an empty path into "/", so it has to be caught before.
  if (folder.IsEmpty()) return -1;
  const std::string native = NativeFolder(folder);
  if (!IsReadableFolder(native)) return -1;
  return CallGuarded("Load directory settings", int32_t(-1), [&]() -> int32_t {
    std::vector<uint8_t> data;
    const std::string file = native == "/" ? native + kSettingsFileName : native + "/" + kSettingsFileName;
    if (!ReadSmallRegularFile(file, kMaxDirectorySettingsFileSize, data)) return -1;
    MMemoryStream stream;
    if (!data.empty()) stream.Write(data.data(), static_cast<int32_t>(data.size()));
    stream.Seek(0, MStream::kFromBeginning);
    MXMLItem document("");
    if (!document.Load(stream) || !document.HasAttribute("font")) return -1;
    // GetAttribute takes no name and reads the attribute that HasAttribute has just found, so the
    // two calls belong together in this order.
    const int32_t font = MEnumDeclaration<MStdFont>::Names().Find(document.GetAttribute());
    return font < 0 ? 0 : font;
  });
}
