/*
 * Keeps one document on disk as a file that can be checked before it is used. Save wraps the bytes
 * with Encode, writes them to a temporary file beside the target and renames it over the target;
 * Load reads the file back and hands out the document only when mark, version, length and checksum
 * agree. Encode appends the header's words in order and Load reads them by fixed offset, so the
 * two must change together. The temporary's name and its lock link Save to RemoveStaleTemporaries,
 * which deletes only what it can lock itself.
 */
#include "host/jack/MHostJackStateFile.h"

#include "host/MHostStateDocument.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr char kMark[8] = {'V', 'L', 'S', 'J', 'A', 'C', 'K', '1'};

// Shifts instead of copying memory, so the file is the same whatever the machine's byte order:
// 0x01020304 goes out as 04 03 02 01.
void PutWord(std::vector<uint8_t>& out, uint32_t value) {
  for (int32_t i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// Undoes PutWord, starting at the highest byte. The caller must know that at + 3 lies inside the
// vector; Load asks only once the whole header is there.
uint32_t WordAt(const std::vector<uint8_t>& in, std::size_t at) {
  uint32_t value = 0;
  for (int32_t i = 3; i >= 0; --i) value = (value << 8) | in[at + std::size_t(i)];
  return value;
}

// The inner call with a null buffer yields zlib's starting value, which the outer one carries on
// from.
uint32_t Checksum(const uint8_t* data, std::size_t size) {
  return uint32_t(crc32(crc32(0L, Z_NULL, 0), data, uInt(size)));
}

std::string Reason(const std::string& path, const char* what) { return path + ": " + what; }

// A write may take fewer bytes than asked, so the loop goes on from where it stopped. An
// interrupted call is repeated; a return of zero counts as failure, or the loop could spin
// forever.
bool WriteAll(int descriptor, const uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(descriptor, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= std::size_t(written);
  }
  return true;
}

}  // namespace

MHostJackStateFile::Read MHostJackStateFile::Load(const std::string& path, std::vector<uint8_t>& document,
                                                  std::string& why) {
  // Cleared before the first return, so every result but kLoaded leaves the document empty.
  document.clear();
  // A FIFO would block the open (and the signals' handling with it) until
  // a writer came, a device would never end: only a regular file is read.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) {
    if (errno == ENOENT) return Read::kMissing;
    why = Reason(path, std::strerror(errno));
    return Read::kUnreadable;
  }
  struct stat status {};
  // The type is asked of the open descriptor, not of the path, so the file judged is the file
  // read. O_NONBLOCK was for the open alone and comes off before the reads.
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
      ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(descriptor);
    why = Reason(path, "is not a regular file");
    return Read::kUnreadable;
  }
  // Never more than the largest state the plug-in takes, and its header.
  const std::size_t limit = kHeaderBytes + std::size_t(kMaxStateDocumentBytes);
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  bool failed = false;
  for (;;) {
    const ssize_t n = ::read(descriptor, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
    // Stops at the first chunk past the limit, so a huge file costs at most one chunk more; the
    // length test further down then refuses it.
    if (bytes.size() > limit) break;
  }
  ::close(descriptor);
  if (failed) {
    why = Reason(path, "cannot be read");
    return Read::kUnreadable;
  }
  // The size is tested first, so an empty or very short file is never compared beyond its end. It
  // counts as not ours; one with the mark but under 20 bytes counts as damaged.
  if (bytes.size() < sizeof kMark || std::memcmp(bytes.data(), kMark, sizeof kMark) != 0) {
    why = Reason(path, "is not a state file of this program");
    return Read::kNotOurs;
  }
  if (bytes.size() < kHeaderBytes) {
    why = Reason(path, "is damaged (cut short)");
    return Read::kDamaged;
  }
  const uint32_t version = WordAt(bytes, 8);
  // Judged before length and checksum, so a newer file is called newer even if the rest of its
  // layout has changed.
  if (version > kVersion) {
    why = Reason(path, "was written by a newer version of this program");
    return Read::kNewer;
  }
  const uint32_t length = WordAt(bytes, 12);
  // The length is compared before the checksum runs, which keeps the checksum inside the bytes
  // read: a file of 120 bytes must state a length of 100.
  if (version == 0 || bytes.size() > limit || bytes.size() - kHeaderBytes != length ||
      Checksum(bytes.data() + kHeaderBytes, length) != WordAt(bytes, 16)) {
    why = Reason(path, "is damaged (its length or check does not match)");
    return Read::kDamaged;
  }
  document.assign(bytes.begin() + kHeaderBytes, bytes.end());
  return Read::kLoaded;
}

std::vector<uint8_t> MHostJackStateFile::Encode(const uint8_t* document, std::size_t size) {
  std::vector<uint8_t> out(kMark, kMark + sizeof kMark);
  PutWord(out, kVersion);
  PutWord(out, uint32_t(size));
  PutWord(out, Checksum(document, size));
  out.insert(out.end(), document, document + size);
  return out;
}

bool MHostJackStateFile::Save(const std::string& path, const uint8_t* document, std::size_t size, std::string& why) {
  // The same limit as Load's, tested before anything is made on the disk, so no file is written
  // that Load would refuse for its size.
  if (size > std::size_t(kMaxStateDocumentBytes)) {
    why = Reason(path, "not saved: the state is too large");
    return false;
  }
  const std::vector<uint8_t> bytes = Encode(document, size);
  // mkstemp replaces the six X in place. The name stays in the target's folder because a rename
  // replaces a file in one step only within one file system.
  std::string temporary = path + ".XXXXXX";
  const int descriptor = ::mkstemp(temporary.data());
  if (descriptor < 0) {
    why = Reason(path, "not saved: no temporary file can be made beside it");
    return false;
  }
  // Locked while the save runs, its rename included (a second descriptor
  // holds the lock past the close): a program starting meanwhile leaves it.
  ::flock(descriptor, LOCK_EX | LOCK_NB);
  const int held = ::dup(descriptor);
  // As a file the user writes: the umask's permissions, not mkstemp's 0600.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(descriptor, 0666 & ~mask);
  // The data must be on the disk before the rename, or a crash could leave the new name over
  // missing contents. The close counts too, as some file systems report a failed write only there.
  const bool written = WriteAll(descriptor, bytes.data(), bytes.size()) && ::fsync(descriptor) == 0;
  const bool closed = ::close(descriptor) == 0;
  const bool renamed = written && closed && std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!renamed) {
    why = Reason(path, std::strerror(errno));
    ::unlink(temporary.c_str());
  }
  if (held >= 0) ::close(held);
  return renamed;
}

namespace {

// Whether `name` is one mkstemp makes of "<file>.XXXXXX".
bool IsTemporaryName(const std::string& name, const std::string& file) {
  constexpr std::size_t kRandom = 6;
  // The length test comes first and makes the index of the dot valid. For the file "state",
  // "state.aB3x9Z" fits with 5 + 1 + 6 = 12 characters.
  if (name.size() != file.size() + 1 + kRandom || name.compare(0, file.size(), file) != 0 || name[file.size()] != '.')
    return false;
  for (std::size_t i = file.size() + 1; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

}  // namespace

int32_t MHostJackStateFile::RemoveStaleTemporaries(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // "/tmp/a" is searched in "/tmp", "/a" in "/" and a bare "a" in the current folder. A path that
  // ends in a slash names no file and removes nothing.
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  if (file.empty()) return 0;
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return 0;
  const int folderDescriptor = ::dirfd(directory);
  int32_t removed = 0;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string name = entry->d_name;
    if (!IsTemporaryName(name, file)) continue;
    // A regular file only (no link followed), and none a save holds.
    const int descriptor = ::openat(folderDescriptor, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) continue;
    struct stat status {};
    // The lock is tried last, and without waiting: a save that still holds it makes the file be
    // skipped. Once taken, it is kept over the unlink until the descriptor is closed.
    const bool stale = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
                       ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    if (stale && ::unlinkat(folderDescriptor, name.c_str(), 0) == 0) ++removed;
    ::close(descriptor);
  }
  ::closedir(directory);
  return removed;
}
