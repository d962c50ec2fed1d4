/*
 * Reads and writes a regular disk file through a buffered C FILE, and standard input and output
 * through the same interface. Open checks the file at descriptor level, then stores one FILE as
 * both read and write handle. Since C demands a reposition or flush when a shared FILE changes
 * direction, Read and Write announce themselves to PrepareRead and PrepareWrite, and Seek resets
 * that record. The console stream instead borrows two separate handles, which it must give up
 * before the base destructor runs. Data calls on a stream without handles throw through
 * CheckInitialized.
 */
#include "streams/MStdFileStream.h"

#include "foundation/MStringFormatter.h"
#include "platform/system/file_system.h"
#include "streams/MEncoding.h"
#include "streams/module/MFile.h"

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform = vellisant::platform;

namespace {

[[noreturn]] void ThrowWithName(const char* pattern, const MString& name, int32_t code) {
  ThrowStreamError(MStringFormatter::Create(pattern).AddArgument(name).GetResult(), code);
}

// A FIFO would block the open until a writer comes, a device (a link to
// /dev/zero) never ends: the open does not wait, and only a regular file
// is kept, then read and written as usual (blocking).
FILE* OpenRegularFile(const std::string& path, uint32_t flags, const char* mode, bool& notRegular) {
  int access = O_RDONLY;
  // A new file is made where the old one was removed, never through a
  // link put there meanwhile (it is truncated only once found regular).
  if (flags & MStdFileStream::kReadWrite)
    access = (flags & MStdFileStream::kCreate) ? O_RDWR | O_CREAT | O_NOFOLLOW : O_RDWR;
  // The mode 0666 is narrowed by the process's umask. O_CLOEXEC keeps the descriptor from programs
  // started by exec, and O_NOCTTY stops a terminal from becoming the controlling one.
  const int descriptor = ::open(path.c_str(), access | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (descriptor < 0) return nullptr;
  struct stat status {};
  // The test uses the descriptor, not the path, so it applies to the very file that was opened
  // even if the name has since changed hands. The flag lets Open report this case with its own
  // message.
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    notRegular = true;
    ::close(descriptor);
    return nullptr;
  }
  const bool truncate = (flags & MStdFileStream::kReadWrite) && (flags & MStdFileStream::kCreate);
  if (::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0 ||
      (truncate && ::ftruncate(descriptor, 0) != 0)) {
    ::close(descriptor);
    return nullptr;
  }
  // Unlike fopen, fdopen does not truncate for a "w" mode, hence the explicit ftruncate above. On
  // success the FILE owns the descriptor and fclose closes both; on failure it still has to be
  // closed here.
  FILE* file = ::fdopen(descriptor, mode);
  if (file == nullptr) ::close(descriptor);
  return file;
}

}  // namespace

MStdFileStream::MStdFileStream() = default;

MStdFileStream::MStdFileStream(const MString& name, uint32_t flags) { Open(name, flags); }

MStdFileStream::~MStdFileStream() { Close(); }

void MStdFileStream::Close() {
  if (readHandle_ != nullptr) {
    std::fclose(readHandle_);
  }
  // Open stores the same FILE in both members, and closing it twice would be undefined behaviour.
  // Nulling the handles afterwards makes a repeated call harmless.
  if (writeHandle_ != nullptr && writeHandle_ != readHandle_) {
    std::fclose(writeHandle_);
  }
  readHandle_ = nullptr;
  writeHandle_ = nullptr;
  lastAccess_ = LastAccess::kNone;
}

void MStdFileStream::Open(const MString& name, uint32_t flags) {
  // The old file goes first, so when the open fails the stream is left closed. A new name is kept
  // even then, and a later call with an empty name tries it again.
  Close();
  if (name.GetLength() > 0) {
    fileName_ = name;
  }
  const char* mode = nullptr;
  // kReadWrite wins over kRead when both are given. kCreate does not choose a mode by itself:
  // alone it leaves mode null, nothing is opened and the "could not be created" error follows.
  if (flags & kReadWrite) {
    mode = (flags & kCreate) ? "w+be" : "r+be";
  } else if (flags & kRead) {
    mode = "rbe";
  }
  FILE* file = nullptr;
  bool notRegular = false;
  if (fileName_.GetLength() > 0 && mode != nullptr) {
    if ((flags & kCreateNew) == kCreateNew) {
      try {
        MFile::DeleteFile(fileName_);
      } catch (const MException&) {
        // A file that is not there, or cannot go, shows in the open below.
      }
    }
    file = OpenRegularFile(ToUTF8String(fileName_), flags, mode, notRegular);
  }
  if (notRegular) {
    ThrowWithName("File \"{0}\" is not a regular file.", fileName_, MException::CodeFileOpen);
  }
  if (file == nullptr) {
    if (flags & kCreate) {
      ThrowWithName("File \"{0}\" could not be created. Make sure there is no write-protected file already existing.",
                    fileName_, MException::CodeFileOpen);
    }
    ThrowWithName("File \"{0}\" could not be open. Make sure it exists.", fileName_, MException::CodeFileOpen);
  }
  // The handles must be in place before GetSize, which seeks through them. It returns to the
  // starting position, so reading begins at byte 0.
  readHandle_ = file;
  writeHandle_ = file;
  sizeAtOpen_ = GetSize();
}

void MStdFileStream::CheckInitialized() const {
  if (readHandle_ == nullptr && writeHandle_ == nullptr) {
    ThrowStreamError("File stream is not initialized.", MException::CodeStreamNotSetUp);
  }
}

void MStdFileStream::PrepareRead() {
  // Pending output is flushed before a read on the shared FILE. With two separate handles the
  // directions do not affect each other and nothing is needed.
  if (lastAccess_ == LastAccess::kWrite && readHandle_ == writeHandle_) {
    std::fflush(writeHandle_);
  }
  lastAccess_ = LastAccess::kRead;
}

void MStdFileStream::PrepareWrite() {
  if (lastAccess_ == LastAccess::kRead && readHandle_ == writeHandle_) {
    // A seek by zero keeps the position but satisfies the C rule for going from reading to
    // writing.
    platform::seek_stream(writeHandle_, 0, SEEK_CUR);
  }
  lastAccess_ = LastAccess::kWrite;
}

void MStdFileStream::Write(const uint8_t* data, int32_t count) {
  CheckInitialized();
  if (count < 1) {
    return;
  }
  if (writeHandle_ == nullptr) {
    ThrowWithName("Error writing to file \"{0}\". Probably disk full.", fileName_, MException::CodeDataReadWrite);
  }
  PrepareWrite();
  size_t left = static_cast<size_t>(count);
  // fwrite may accept only part of the data, so the rest is offered again; no progress at all is
  // an error. A file opened with kRead alone also ends up there, since its write handle is set but
  // refuses output.
  while (left > 0) {
    size_t written = std::fwrite(data, 1, left, writeHandle_);
    if (written == 0) {
      ThrowWithName("Error writing to file \"{0}\". Probably disk full.", fileName_, MException::CodeDataReadWrite);
    }
    data += written;
    left -= written;
  }
}

int32_t MStdFileStream::Read(uint8_t* buffer, int32_t count) {
  CheckInitialized();
  if (count <= 0 || readHandle_ == nullptr) {
    return 0;
  }
  PrepareRead();
  size_t n = std::fread(buffer, 1, static_cast<size_t>(count), readHandle_);
  // A short count at the end of the file is a normal result. Only a real error throws, and its
  // mark is cleared first so that it does not colour later reads.
  if (n != static_cast<size_t>(count) && !std::feof(readHandle_) && std::ferror(readHandle_)) {
    std::clearerr(readHandle_);
    ThrowWithName("Error reading from file \"{0}\".", fileName_, MException::CodeDataReadWrite);
  }
  return static_cast<int32_t>(n);
}

void MStdFileStream::Seek(int64_t offset, int32_t origin) {
  CheckInitialized();
  int whence;
  switch (origin) {
    case kFromBeginning:
      whence = SEEK_SET;
      break;
    case kFromCurrent:
      whence = SEEK_CUR;
      break;
    case kFromEnd:
      whence = SEEK_END;
      break;
    default:
      ThrowStreamError("Could not perform file seek.", MException::CodeDataReadWrite);
  }
  FILE* handle = readHandle_ != nullptr ? readHandle_ : writeHandle_;
  if (platform::seek_stream(handle, offset, whence) != 0) {
    ThrowStreamError("Could not perform file seek.", MException::CodeDataReadWrite);
  }
  // Repositioning satisfies the C rule for both directions, so the next read or write needs no
  // preparation.
  lastAccess_ = LastAccess::kNone;
}

int64_t MStdFileStream::GetPosition() {
  CheckInitialized();
  FILE* handle = readHandle_ != nullptr ? readHandle_ : writeHandle_;
  return platform::stream_position(handle);
}

void MStdFileStream::Flush() {
  CheckInitialized();
  if (writeHandle_ != nullptr) {
    std::fflush(writeHandle_);
  }
}

bool MStdFileStream::IsEnd() {
  CheckInitialized();
  return GetPosition() >= sizeAtOpen_;
}

void MStdFileStream::Truncate() {
  CheckInitialized();
  int64_t position = GetPosition();
  // Buffered output must reach the file before the cut, or a later flush could write it back
  // beyond the new end. The sign test comes before the cast to unsigned.
  if (writeHandle_ == nullptr || std::fflush(writeHandle_) != 0 || position < 0 ||
      platform::truncate_stream(writeHandle_, static_cast<uint64_t>(position)) != 0) {
    ThrowWithName("Error writing to file \"{0}\". Probably disk full.", fileName_, MException::CodeDataReadWrite);
  }
}

int64_t MStdFileStream::GetSize() {
  CheckInitialized();
  int64_t position = GetPosition();
  // The size is found by seeking to the end and back, so the file must be seekable; buffered
  // writes are counted too.
  Seek(0, kFromEnd);
  int64_t size = GetPosition();
  Seek(position, kFromBeginning);
  return size;
}

bool MStdFileStream::IsOpen() { return readHandle_ != nullptr || writeHandle_ != nullptr; }

// Console

MConsoleStream::MConsoleStream() : MConsoleStream(stdin, stdout) {}

MConsoleStream::MConsoleStream(FILE* input, FILE* output) {
  readHandle_ = input;
  writeHandle_ = output;
}

MConsoleStream::~MConsoleStream() {
  // The base destructor calls Close, and during destruction that resolves to the base version, not
  // the empty override here. Without these resets it would close the borrowed handles, such as
  // stdin and stdout.
  readHandle_ = nullptr;
  writeHandle_ = nullptr;
}

void MConsoleStream::Close() {}

void MConsoleStream::Write(const uint8_t* data, int32_t count) {
  CheckInitialized();
  for (int32_t i = 0; i < count; ++i) {
    if (std::fputc(data[i], writeHandle_) == EOF) {
      ThrowWithName("Error writing to file \"{0}\". Probably disk full.", fileName_, MException::CodeDataReadWrite);
    }
  }
}

int32_t MConsoleStream::Read(uint8_t* buffer, int32_t count) {
  CheckInitialized();
  int32_t n = 0;
  // Waits until count bytes have come or the input ends; a line end does not stop it. ReadLine is
  // the call for interactive input.
  while (n < count) {
    int c = std::fgetc(readHandle_);
    if (c == EOF) {
      break;
    }
    buffer[n++] = static_cast<uint8_t>(c);
  }
  return n;
}

int32_t MConsoleStream::ReadLine(char* buffer, int32_t size) {
  CheckInitialized();
  if (size < 1) {
    return kLineCut;
  }
  buffer[0] = 0;
  if (size < 2 || std::fgets(buffer, size, readHandle_) == nullptr) {
    buffer[0] = 0;
    return size < 2 ? kLineCut : kLineAtEnd;
  }
  // fgets keeps the line end, so "ab" CR LF is cut to "ab" here and the LF search below then finds
  // nothing. With size 5, the input "abcdefg" LF arrives as "abcd" and then "efg".
  if (char* cr = std::strchr(buffer, '\r')) {
    *cr = 0;
  }
  if (char* lf = std::strchr(buffer, '\n')) {
    *lf = 0;
  }
  return kLineComplete;
}
