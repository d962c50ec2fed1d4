/*
 * Reads WAV files into planar float blocks and writes planar floats out as 32-bit float WAV.
 * WavReader walks the chunks up to the samples in Open, then Read hands over blocks until it
 * returns 0; ReadWav gathers them into one buffer. WavWriter must be used in the order Open,
 * Write, Close: for an ordinary file the samples go to a temporary beside the target, and Close
 * fills in the header and renames it. For a pipe or device the header goes out first, with the
 * announced length. Failed writes end in Abandon, which drops the temporary and leaves the target
 * untouched. The peak functions at the end measure float audio and describe its level.
 */
#include "host/WavFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vellisant::tools {

namespace {

constexpr std::uint16_t kFormatPCM = 1;
constexpr std::uint16_t kFormatFloat = 3;
// This tag only says that the real encoding lies in the chunk's sub-format field, from which Open
// takes it.
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// The data chunk is read and converted this many frames at a time.
constexpr std::size_t kFramesPerRead = 4096;

// Builds the value low byte first by shifts, so neither the host's byte order nor the alignment of
// p matters. The casts keep a top byte of 0x80 or more from shifting into the sign bit of an int.
std::uint32_t U32(const unsigned char* p) {
  return p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Relies on Open having let through only 8, 16, 24 or 32-bit PCM and 32 or 64-bit float: a float
// that is not 32 bits is taken as 64, and the switch's default as 32-bit PCM. Nothing is clamped,
// so float samples above 1 survive.
float Sample(const unsigned char* p, std::uint16_t format, std::uint16_t bits) {
  if (format == kFormatFloat) {
    if (bits == 32) {
      float value;
      // Copied rather than cast, since a sample may lie at any byte of the read buffer.
      std::memcpy(&value, p, 4);
      return value;
    }
    double value;
    std::memcpy(&value, p, 8);
    return static_cast<float>(value);
  }
  switch (bits) {
    case 8:
      // 8-bit samples are unsigned around 128: 0 gives -1, 128 gives 0 and 255 gives 0.9921875.
      return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16:
      return static_cast<std::int16_t>(U16(p)) / 32768.0f;
    case 24: {
      std::int32_t value = static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16);
      // Extends the sign of a 24-bit value: 0xFFFFFF is 16777215, less 16777216 is -1.
      if (value & 0x800000) value -= 0x1000000;
      return static_cast<float>(value / 8388608.0);
    }
    default:
      return static_cast<float>(static_cast<std::int32_t>(U32(p)) / 2147483648.0);
  }
}

// RIFF size less the data: "WAVE", fmt (8 + 18), fact (8 + 4) and the data
// chunk's header.
constexpr std::uint32_t kHeaderBytes = 4 + 26 + 12 + 8;
// The header as it lies in the file: the RIFF chunk's header before it.
constexpr std::size_t kFileHeaderBytes = 8 + kHeaderBytes;

void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(v >> shift));
}
void Put16(std::vector<unsigned char>& out, std::uint16_t v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}
void PutTag(std::vector<unsigned char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

std::string CannotWrite(const std::string& path, int code) {
  return "cannot write " + path + ": " + std::strerror(code);
}

// The data sizes a writer that cannot seek back leaves open: 0, 0xFFFFFFFF,
// and the 0x7FFFF000 sox writes to a pipe.
bool LeavesLengthOpen(std::uint32_t dataBytes) {
  return dataBytes == 0 || dataBytes == 0xFFFFFFFFu || dataBytes == 0x7FFFF000u;
}

// For WavWriter::kUnknownFrames the sizes say "unknown" (0xFFFFFFFF).
std::vector<unsigned char> FloatHeader(std::size_t channels, double rate, std::uint64_t frames) {
  const bool open = frames == WavWriter::kUnknownFrames;
  // The cast loses nothing as long as FitsOneWavFile holds for the count, which Open and Write
  // check first. For 100 stereo frames this is 800, the RIFF size becomes 850 and the file 858
  // bytes.
  const auto dataBytes = open ? 0xFFFFFFFFu : static_cast<std::uint32_t>(frames * channels * 4u);
  const auto count = static_cast<std::uint16_t>(channels);
  std::vector<unsigned char> header;
  header.reserve(kFileHeaderBytes);
  PutTag(header, "RIFF");
  Put32(header, open ? 0xFFFFFFFFu : kHeaderBytes + dataBytes);
  PutTag(header, "WAVE");
  PutTag(header, "fmt ");
  // 18 rather than 16, because the chunk ends with a two-byte extension length, written as 0
  // below.
  Put32(header, 18);
  Put16(header, kFormatFloat);
  Put16(header, count);
  Put32(header, static_cast<std::uint32_t>(rate));
  Put32(header, static_cast<std::uint32_t>(rate) * count * 4u);
  Put16(header, static_cast<std::uint16_t>(count * 4u));
  Put16(header, 32);
  Put16(header, 0);  // no extension
  PutTag(header, "fact");
  Put32(header, 4);
  Put32(header, open ? 0xFFFFFFFFu : static_cast<std::uint32_t>(frames));
  PutTag(header, "data");
  Put32(header, dataBytes);
  return header;
}

// Whether `path` names a file to be replaced whole: one that is not there
// yet or a regular file, through any chain of symbolic links, whose end
// `file` then gives (the temporary file goes beside it, and the links
// stay). False for a stream written in place: a device, a pipe, or a
// descriptor of the process reached through /proc, as /dev/stdout is.
bool IsReplaceableFile(const std::string& path, std::string& file) {
  file = path;
  // The limit ends a circle of links, which then counts as not replaceable.
  for (int links = 0; links < 40; ++links) {
    struct stat status {};
    // A name that is not there may also be the end of a dangling link; the file is then made where
    // the link points.
    if (::lstat(file.c_str(), &status) != 0) return true;
    if (S_ISREG(status.st_mode)) return true;
    if (!S_ISLNK(status.st_mode) || file.rfind("/proc/", 0) == 0) return false;
    char target[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t length = ::readlink(file.c_str(), target, sizeof target - 1);
    if (length <= 0) return false;
    std::string next(target, static_cast<std::size_t>(length));
    if (next.rfind("/proc/", 0) == 0) return false;
    const std::size_t slash = file.rfind('/');
    // A relative target counts from the link's own folder: /a/b/link pointing to c.wav becomes
    // /a/b/c.wav.
    if (next[0] != '/' && slash != std::string::npos) next = file.substr(0, slash + 1) + next;
    file = next;
  }
  return false;
}

// Reads exactly `bytes` bytes, false at the end of the file.
bool ReadExactly(std::FILE* file, void* into, std::size_t bytes) { return std::fread(into, 1, bytes, file) == bytes; }

// Passes over `bytes` bytes: a pipe cannot seek, so they are read.
void Skip(std::FILE* file, std::uint64_t bytes, bool seekable) {
  // Seeking past the end of a regular file succeeds, so a chunk cut short shows only at the
  // caller's next read. If the seek fails, the bytes are read instead.
  if (seekable && bytes <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) &&
      ::fseeko(file, static_cast<off_t>(bytes), SEEK_CUR) == 0) {
    return;
  }
  unsigned char scrap[4096];
  while (bytes > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, sizeof scrap));
    if (std::fread(scrap, 1, want, file) != want) return;
    bytes -= want;
  }
}

}  // namespace

// Reading

WavReader::~WavReader() {
  if (file_ != nullptr && ownsFile_) std::fclose(file_);
}

// Goes from chunk to chunk until "data" and returns with the file standing at the first sample, so
// chunks after the audio are not looked at. When it fails after opening, the file stays with the
// reader until the destructor.
bool WavReader::Open(const std::string& path, std::string& error) {
  const bool standardInput = path == "-";
  path_ = standardInput ? "the standard input" : path;
  info_ = WavFileInfo();
  file_ = standardInput ? stdin : std::fopen(path.c_str(), "rb");
  ownsFile_ = !standardInput;
  if (file_ == nullptr) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat status {};
  bool sized = false;
  std::uint64_t fileBytes = 0;
  if (::fstat(::fileno(file_), &status) == 0) {
    // fopen can open a directory for reading, and only the first read would fail; checking here
    // gives the right message.
    if (S_ISDIR(status.st_mode)) {
      error = "cannot open " + path_ + ": " + std::strerror(EISDIR);
      return false;
    }
    // Only a regular file has a size to go by. The same flag lets Skip seek instead of read.
    sized = S_ISREG(status.st_mode);
    fileBytes = static_cast<std::uint64_t>(status.st_size);
  }
  unsigned char head[12];
  if (!ReadExactly(file_, head, 12) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
    error = path_ + " is not a WAV file";
    return false;
  }
  // Kept in step with every read and skip, because the room left for audio is worked out from it
  // at the data chunk.
  std::uint64_t at = 12;  // bytes read or passed so far
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  bool haveFormat = false;
  for (;;) {
    unsigned char chunk[8];
    if (!ReadExactly(file_, chunk, 8)) {
      error = path_ + " has no audio data";
      return false;
    }
    at += 8;
    const std::uint32_t size = U32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // The fields read below need 16 bytes, and 64 is the size of the buffer they are read into.
      if (size < 16 || size > 64) {
        error = path_ + " has a damaged format chunk";
        return false;
      }
      unsigned char fmt[64];
      if (!ReadExactly(file_, fmt, size)) {
        error = path_ + " is truncated";
        return false;
      }
      // Chunks are padded to an even length: one of 17 bytes takes up 18, though its size field
      // says 17.
      Skip(file_, size & 1, sized);
      at += size + (size & 1);
      info_.formatBytes = size;
      info_.formatTag = U16(fmt);
      info_.encoding = info_.formatTag;
      channels = U16(fmt + 2);
      rate = U32(fmt + 4);
      info_.bits = U16(fmt + 14);
      // The sub-format starts at byte 24 and its first two bytes hold the plain format tag, hence
      // at least 26 bytes. In a shorter chunk the encoding stays the extensible tag, which is
      // refused at the data chunk.
      if (info_.formatTag == kFormatExtensible && size >= 26) info_.encoding = U16(fmt + 24);
      haveFormat = true;
    } else if (std::memcmp(chunk, "fact", 4) == 0 && size >= 4) {
      unsigned char fact[4];
      if (!ReadExactly(file_, fact, 4)) {
        error = path_ + " is truncated";
        return false;
      }
      info_.hasFact = true;
      // Only recorded in the info; the number of frames to read comes from the data chunk.
      info_.factFrames = U32(fact);
      Skip(file_, static_cast<std::uint64_t>(size - 4) + (size & 1), sized);
      at += size + (size & 1);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) {
        error = path_ + " has its data before its format";
        return false;
      }
      const std::uint16_t format = info_.encoding, bits = info_.bits;
      // Past this check channels and bits are not zero, so the divisions by frameBytes below are
      // sound.
      const bool pcm = format == kFormatPCM && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
      const bool flt = format == kFormatFloat && (bits == 32 || bits == 64);
      if ((!pcm && !flt) || channels == 0 || channels > 64 || rate == 0) {
        error = path_ + ": unsupported sample format";
        return false;
      }
      rate_ = rate;
      channels_ = channels;
      sampleBytes_ = bits / 8u;
      const std::size_t frameBytes = channels_ * sampleBytes_;
      info_.claimedDataBytes = size;
      toTheEnd_ = LeavesLengthOpen(size);
      claimedFrames_ = toTheEnd_ ? 0 : size / frameBytes;
      // The largest value stands for "no limit": Read then stops at the end of the file. Otherwise
      // the division drops an incomplete last frame.
      framesLeft_ = toTheEnd_ ? std::numeric_limits<std::uint64_t>::max() : claimedFrames_;
      // What the file holds after this header, whatever the header claims;
      // a stream of unknown size (a pipe) is taken at its word.
      expectedFrames_ = claimedFrames_;
      lengthKnown_ = sized;
      if (sized) {
        // With 1044 bytes in the file, 44 passed and 4 bytes a frame, 250 frames are held; a
        // header claiming 300 then gives 250 expected.
        const std::uint64_t held = (fileBytes > at ? fileBytes - at : 0) / frameBytes;
        expectedFrames_ = toTheEnd_ ? held : std::min<std::uint64_t>(claimedFrames_, held);
      }
      buffer_.resize(kFramesPerRead * frameBytes);
      return true;
    } else {
      // Widened first, since a size of 0xFFFFFFFF plus its padding byte would wrap to 0 in 32
      // bits.
      Skip(file_, static_cast<std::uint64_t>(size) + (size & 1), sized);
      at += static_cast<std::uint64_t>(size) + (size & 1);
    }
  }
}

// Fills up to `frames` frames, in several file reads if need be, and cuts the channels to the
// number returned. Less than asked means the audio has ended, and a later call returns 0.
std::size_t WavReader::Read(std::vector<std::vector<float>>& channels, std::size_t frames) {
  channels.resize(channels_);
  for (auto& channel : channels) channel.resize(frames);
  const std::size_t frameBytes = channels_ * sampleBytes_;
  const std::uint16_t format = info_.encoding, bits = info_.bits;
  std::size_t done = 0;
  while (done < frames && !ended_ && file_ != nullptr) {
    if (framesLeft_ == 0) {
      ended_ = true;
      break;
    }
    // Never more than buffer_ has room for, nor past the end of the data chunk into the chunks
    // behind it.
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::min<std::size_t>(frames - done, kFramesPerRead), framesLeft_));
    const std::size_t got = std::fread(buffer_.data(), 1, want * frameBytes, file_);
    info_.dataBytes += got;
    // Bytes of an incomplete frame count in dataBytes but give no sample: 10 bytes of 16-bit
    // stereo are 2 frames and 2 bytes left over.
    const std::size_t gotFrames = got / frameBytes;
    for (std::size_t f = 0; f < gotFrames; ++f) {
      for (std::size_t c = 0; c < channels_; ++c) {
        channels[c][done + f] = Sample(buffer_.data() + f * frameBytes + c * sampleBytes_, format, bits);
      }
    }
    done += gotFrames;
    framesLeft_ -= gotFrames;
    framesRead_ += gotFrames;
    if (got < want * frameBytes) ended_ = true;
  }
  // Compared in whole frames, so a claim of 10 bytes at 4 a frame is met by 8. A header that
  // leaves its length open claims nothing, and the warning is given once per reader.
  if (ended_ && !warned_ && !toTheEnd_ && info_.dataBytes < claimedFrames_ * frameBytes) {
    warned_ = true;
    info_.warnings.push_back(path_ + " is shorter than its header says: " + std::to_string(info_.dataBytes) +
                             " bytes of audio data of the " + std::to_string(info_.claimedDataBytes) + " announced (" +
                             std::to_string(framesRead_) + " of " + std::to_string(claimedFrames_) + " frames read)");
  }
  for (auto& channel : channels) channel.resize(done);
  return done;
}

// A file shorter than its header says still succeeds with the frames it has; the caller learns of
// it only through the warnings in `info`.
bool ReadWav(const std::string& path, WavAudio& audio, std::string& error, WavFileInfo* info) {
  WavReader reader;
  if (!reader.Open(path, error)) return false;
  audio.sampleRate = reader.SampleRate();
  audio.channels.assign(reader.Channels(), std::vector<float>());
  // Room for what the file holds; a stream of unknown size grows the
  // channels as it comes.
  if (reader.LengthKnown()) {
    // The expected count is bounded by the file's real size, so an inflated header reserves no
    // needless memory.
    for (auto& channel : audio.channels) channel.reserve(static_cast<std::size_t>(reader.ExpectedFrames()));
  }
  std::vector<std::vector<float>> block;
  while (const std::size_t n = reader.Read(block, kFramesPerRead)) {
    for (std::size_t c = 0; c < block.size(); ++c) {
      audio.channels[c].insert(audio.channels[c].end(), block[c].begin(),
                               block[c].begin() + static_cast<std::ptrdiff_t>(n));
    }
  }
  // Copied after the last Read, as the byte count and the warnings are complete only then.
  if (info != nullptr) *info = reader.Info();
  return true;
}

// Writing

bool FitsOneWavFile(std::uint64_t frames, std::size_t channels) {
  // Divides the limit instead of multiplying the frames, which could overflow. Stereo allows
  // (4294967295 - 50) / 8 = 536870905 frames. The header's bytes are taken off because the RIFF
  // size covers them too.
  return channels > 0 && frames <= (std::numeric_limits<std::uint32_t>::max() - kHeaderBytes) / (channels * 4u);
}

// A writer destroyed before Close succeeded leaves no temporary file behind.
WavWriter::~WavWriter() { Abandon(); }

// Takes the error code by value, since closing and unlinking in Abandon may change errno.
bool WavWriter::Fail(int code, std::string& error) {
  error = CannotWrite(path_, code);
  Abandon();
  return false;
}

// Chooses one of three ways: standard output, a stream written in place, or a temporary file that
// Close renames. headerFirst_ marks the first two, whose header cannot wait until the length is
// known.
bool WavWriter::Open(const std::string& path, std::size_t channels, double sampleRate, std::uint64_t announcedFrames,
                     std::string& error) {
  path_ = path;
  channels_ = channels;
  rate_ = sampleRate;
  announced_ = announcedFrames;
  frames_ = 0;
  if (channels == 0 || channels > 64 ||
      (announcedFrames != kUnknownFrames && !FitsOneWavFile(announcedFrames, channels))) {
    error = "nothing to write, or too much for one WAV file";
    return false;
  }
  struct stat status {};
  if (path != "-" && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return Fail(EISDIR, error);
  std::string target;
  if (path == "-") {
    file_ = stdout;
    headerFirst_ = true;
  } else if (!IsReplaceableFile(path, target)) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) return Fail(errno, error);
    ownsFile_ = true;
    headerFirst_ = true;
  } else {
    target_ = target;
    const std::size_t slash = target.rfind('/');
    // The temporary must lie in the target's folder, as rename does not work across file systems.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string pattern = folder + "/." + name + ".XXXXXX";
    // mkstemp puts the name it chose into `pattern`. It is stored in temporary_ only after
    // success, so Abandon unlinks nothing that was not made here.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return Fail(errno, error);
    temporary_ = pattern;
    // The permissions a file made afresh gets, not mkstemp's own.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
      // Saved before close can overwrite errno; the descriptor has no FILE to close it yet.
      const int code = errno;
      ::close(fd);
      return Fail(code, error);
    }
    ownsFile_ = true;
  }
  // Has to come before the first write to the stream. Standard output keeps the buffering it has.
  if (ownsFile_) std::setvbuf(file_, nullptr, _IOFBF, 1 << 18);
  // Zeros hold the header's place in a temporary file until Close knows the frame count.
  std::vector<unsigned char> header(kFileHeaderBytes, 0);
  if (headerFirst_) {
    // A stream's header goes first; one that is a file can be mended later.
    const int fd = ::fileno(file_);
    struct stat out {};
    // Standard output may be a file that already holds something, so the header's place is the
    // current position, not 0.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    const int flags = ::fcntl(fd, F_GETFL);
    // In append mode each write goes to the end whatever the position, so such a file's header
    // cannot be mended.
    if (::fstat(fd, &out) == 0 && S_ISREG(out.st_mode) && at >= 0 && flags >= 0 && (flags & O_APPEND) == 0) {
      start_ = static_cast<long>(at);
    }
    header = FloatHeader(channels_, rate_, announced_);
  }
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) return Fail(errno, error);
  return true;
}

// Expects at least channels_ vectors of at least `frames` samples. The total may differ from the
// announced count, which Close deals with. Any failure abandons the whole file, and later calls
// then fail with EBADF.
bool WavWriter::Write(const std::vector<std::vector<float>>& channels, std::size_t frames, std::string& error) {
  if (file_ == nullptr) return Fail(EBADF, error);
  if (!FitsOneWavFile(frames_ + frames, channels_)) {
    error = "nothing to write, or too much for one WAV file";
    Abandon();
    return false;
  }
  interleaved_.resize(frames * channels_);
  for (std::size_t f = 0; f < frames; ++f) {
    // In stereo, frame 3 of the second channel lands at 3 * 2 + 1 = 7.
    for (std::size_t c = 0; c < channels_; ++c) interleaved_[f * channels_ + c] = channels[c][f];
  }
  if (std::fwrite(interleaved_.data(), sizeof(float), interleaved_.size(), file_) != interleaved_.size()) {
    return Fail(errno, error);
  }
  frames_ += frames;
  return true;
}

// Only a true result means the file is complete. The order matters: samples flushed, header
// mended, data synced, file closed, then renamed.
bool WavWriter::Close(std::string& error) {
  if (file_ == nullptr) return Fail(EBADF, error);
  // A full disk often shows only when the last buffer goes out.
  if (std::fflush(file_) != 0) return Fail(errno, error);
  const std::vector<unsigned char> header = FloatHeader(channels_, rate_, frames_);
  // A temporary file always needs its header, having only zeros there. A stream needs it only when
  // the count differs from the announced one, and gets it only if start_ gives a place to seek to.
  if (!headerFirst_ || (frames_ != announced_ && start_ >= 0)) {
    const off_t at = headerFirst_ ? static_cast<off_t>(start_) : 0;
    if (::fseeko(file_, at, SEEK_SET) != 0 || std::fwrite(header.data(), 1, header.size(), file_) != header.size() ||
        std::fflush(file_) != 0) {
      return Fail(errno, error);
    }
  } else if (frames_ != announced_ && announced_ != kUnknownFrames) {
    // The header already sent names a wrong length and cannot be reached any more. One that said
    // "unknown" is not wrong, so it does not count.
    headerDiffers_ = true;
  }
  if (!ownsFile_) {
    // Standard output stays open for the process; clearing the pointer makes a further Write or
    // Close fail.
    file_ = nullptr;
    return true;
  }
  // The data reaches the disk before the name does.
  if (!temporary_.empty() && ::fsync(::fileno(file_)) != 0) return Fail(errno, error);
  std::FILE* file = file_;
  // fclose gives up the stream even when it fails, so the pointer is cleared first; otherwise
  // Abandon would close it twice.
  file_ = nullptr;
  if (std::fclose(file) != 0) return Fail(errno, error);
  if (!temporary_.empty()) {
    // The rename swaps the whole file in at once: whoever opens the target finds the old content
    // or the new, never a part.
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return Fail(errno, error);
    temporary_.clear();
  }
  return true;
}

// Can be called repeatedly. A stream written in place keeps what it has received: temporary_ is
// empty then, so nothing is unlinked.
void WavWriter::Abandon() noexcept {
  if (file_ != nullptr && ownsFile_) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

// Announces the exact length, so a pipe's header is right from the start. Audio with channels but
// no frames gives a file with just a header; without channels Open refuses it.
bool WriteWav(const std::string& path, const WavAudio& audio, std::string& error) {
  WavWriter writer;
  if (!writer.Open(path, audio.channels.size(), audio.sampleRate, audio.Frames(), error)) return false;
  std::vector<std::vector<float>> block(audio.channels.size());
  for (std::size_t at = 0; at < audio.Frames(); at += kFramesPerRead) {
    // 10000 frames go out as 4096, 4096 and 1808.
    const std::size_t n = std::min(kFramesPerRead, audio.Frames() - at);
    for (std::size_t c = 0; c < block.size(); ++c) {
      const auto from = audio.channels[c].begin() + static_cast<std::ptrdiff_t>(at);
      block[c].assign(from, from + static_cast<std::ptrdiff_t>(n));
    }
    if (!writer.Write(block, n, error)) return false;
  }
  return writer.Close(error);
}

WavPeak MeasurePeak(const WavAudio& audio) {
  WavPeak result;
  AccumulatePeak(result, audio.channels, audio.Frames());
  return result;
}

// Adds to what `peak` already holds, so a stream can be measured block by block. `samples` counts
// over all channels: 4096 stereo frames add 8192.
void AccumulatePeak(WavPeak& peak, const std::vector<std::vector<float>>& channels, std::size_t frames) {
  for (const auto& channel : channels) {
    for (std::size_t i = 0; i < frames; ++i) {
      const float magnitude = std::fabs(channel[i]);
      // With the old peak as first argument, max keeps it when the sample is NaN; such a sample is
      // not counted as over full scale either.
      peak.peak = std::max(peak.peak, magnitude);
      if (magnitude > 1.0f) ++peak.overFullScale;
    }
    peak.samples += frames;
  }
}

std::string PeakText(const WavPeak& peak) {
  // Also true when nothing was measured, and keeps zero away from the logarithm.
  if (!(peak.peak > 0.0f)) return "silence: every sample is 0";
  char level[32];
  // A peak of 0.5 gives -6.0 and 2.0 gives +6.0. Because of the rounding, 1.001 reads +0.0
  // although it counts as above full scale.
  std::snprintf(level, sizeof level, "%+.1f", 20.0 * std::log10(static_cast<double>(peak.peak)));
  std::string text = std::string("peak ") + level + " dBFS, ";
  if (peak.overFullScale == 0) return text + "no sample above 0 dBFS";
  return text + std::to_string(peak.overFullScale) + " of " + std::to_string(peak.samples) +
         " samples above 0 dBFS (kept as they are, not clipped)";
}

}  // namespace vellisant::tools
