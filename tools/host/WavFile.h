#pragma once
// WAV files for the host tools: reads PCM (8, 16, 24, 32 bits) and IEEE
// float (32, 64 bits), plain or with the extensible header, into float
// channels; writes 32-bit float. Enough for rendering, not a general
// audio-file library.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vellisant::tools {

struct WavAudio {
  double sampleRate = 44100.0;
  std::vector<std::vector<float>> channels;  // equal lengths

  std::size_t Frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// What a read found in the file beside its samples.
struct WavFileInfo {
  std::uint16_t formatTag = 0;  // of the fmt chunk: 1 PCM, 3 float, 0xFFFE extensible
  std::uint16_t encoding = 0;   // 1 PCM or 3 float, an extensible header's sub-format
  std::uint16_t bits = 0;
  std::uint32_t formatBytes = 0;  // the fmt chunk's size
  bool hasFact = false;
  std::uint32_t factFrames = 0;
  std::uint64_t claimedDataBytes = 0;  // the data chunk's size as its header gives it
  std::uint64_t dataBytes = 0;         // what the file holds of it
  // For the user: what the file lacks (a data chunk shorter than its header
  // says).
  std::vector<std::string> warnings;
};

// A WAV file's samples, read a block at a time: memory does not grow with
// the file's length.
class WavReader {
 public:
  WavReader() = default;
  ~WavReader();
  WavReader(const WavReader&) = delete;
  WavReader& operator=(const WavReader&) = delete;

  // Reads the header up to the audio data; "-" is the standard input. False
  // with `error` set for a missing or unreadable file ("cannot open PATH: "
  // and the system's reason) and for one that is not a WAV file we read.
  bool Open(const std::string& path, std::string& error);
  double SampleRate() const { return rate_; }
  std::size_t Channels() const { return channels_; }
  // The frames the header announces, and of those the frames the file
  // holds where its size is known (a pipe's is not: then the announced).
  std::uint64_t ClaimedFrames() const { return claimedFrames_; }
  std::uint64_t ExpectedFrames() const { return expectedFrames_; }
  bool LengthKnown() const { return lengthKnown_; }
  // Whether the header leaves the length open (a data size of 0 or
  // 0xFFFFFFFF, as a writer to a pipe gives): the data runs to the end of
  // the file or stream. Of a stream, ExpectedFrames is then 0.
  bool ReadsToTheEnd() const { return toTheEnd_; }
  // Up to `frames` frames into `channels` (one vector per channel, resized
  // to the frames read); 0 at the end of the data.
  std::size_t Read(std::vector<std::vector<float>>& channels, std::size_t frames);
  // What the file held; once the data is read to its end, its warnings.
  const WavFileInfo& Info() const { return info_; }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  WavFileInfo info_;
  double rate_ = 0.0;
  std::size_t channels_ = 0;
  std::size_t sampleBytes_ = 0;
  std::uint64_t claimedFrames_ = 0;
  std::uint64_t expectedFrames_ = 0;
  std::uint64_t framesLeft_ = 0;
  std::uint64_t framesRead_ = 0;
  bool lengthKnown_ = false;
  bool toTheEnd_ = false;
  bool ownsFile_ = false;
  bool ended_ = false;
  bool warned_ = false;
  std::vector<unsigned char> buffer_;
};

// A 32-bit float WAV file written a block at a time: 18-byte fmt chunk (its
// extension size 0) and a fact chunk, the form readers expect of non-PCM
// data. A file goes first into a temporary file beside it, renamed over it
// by Close with its header written last, so an interrupted write leaves an
// earlier file of that name as it was. "-" is the standard output; it and
// any other path that is not a file (a device, a pipe) get the header
// first, with the sizes of the frames announced at Open, and again at
// Close where they can seek back and the count differs. Failures give
// "cannot write PATH: " and the system's reason.
class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();  // abandons what Close did not finish
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // `announcedFrames` kUnknownFrames: a stream's header leaves the length
  // open (sizes 0xFFFFFFFF), for a source of unknown length.
  static constexpr std::uint64_t kUnknownFrames = ~std::uint64_t{0};
  bool Open(const std::string& path, std::size_t channels, double sampleRate, std::uint64_t announcedFrames,
            std::string& error);
  // Frames [0, frames) of each channel.
  bool Write(const std::vector<std::vector<float>>& channels, std::size_t frames, std::string& error);
  bool Close(std::string& error);
  // Removes the temporary file; the file of the path stays as it was.
  void Abandon() noexcept;
  // The temporary file while one is written, else empty: what a signal
  // handler removes.
  const std::string& TemporaryPath() const { return temporary_; }
  // Where the header Close wrote announces other sizes than the frames
  // written (an output that cannot seek back, fed less or more than
  // announced; never when the length was left open).
  bool HeaderDiffers() const { return headerDiffers_; }
  std::uint64_t Frames() const { return frames_; }

 private:
  bool Fail(int code, std::string& error);

  std::string path_, target_, temporary_;
  std::FILE* file_ = nullptr;
  bool ownsFile_ = false;
  bool headerFirst_ = false;
  long start_ = -1;  // where the header of a stream lies, -1 when it cannot seek
  std::size_t channels_ = 0;
  double rate_ = 0.0;
  std::uint64_t announced_ = 0;
  std::uint64_t frames_ = 0;
  bool headerDiffers_ = false;
  std::vector<float> interleaved_;
};

// False with `error` set for a missing, unreadable or unsupported file.
// Memory follows the bytes the file holds, not the sizes its header claims.
bool ReadWav(const std::string& path, WavAudio& audio, std::string& error, WavFileInfo* info = nullptr);
// The whole signal through a WavWriter.
bool WriteWav(const std::string& path, const WavAudio& audio, std::string& error);
// Whether `frames` frames of `channels` float channels fit one WAV file.
bool FitsOneWavFile(std::uint64_t frames, std::size_t channels);

// The largest sample magnitude and how many samples lie beyond full scale;
// the float files keep such samples as they are.
struct WavPeak {
  float peak = 0.0f;
  std::size_t samples = 0;
  std::size_t overFullScale = 0;  // |x| > 1
};
WavPeak MeasurePeak(const WavAudio& audio);
// Adds frames [0, frames) of each channel to `peak`, block by block.
void AccumulatePeak(WavPeak& peak, const std::vector<std::vector<float>>& channels, std::size_t frames);
// "peak -3.1 dBFS, no sample above 0 dBFS", or with the count of those above.
std::string PeakText(const WavPeak& peak);

}  // namespace vellisant::tools
