#include "streams/MZLibStream.h"

#include "foundation/MStringFormatter.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr int32_t kBufferSize = 4096;
const char kInvalidContent[] = "Source compressed stream has invalid content.";

// Setting up a deflate state allocates about 270 kB at the best level (and
// frees it at the end), which costs more than compressing a settings
// document. Finished states are reset and kept, one per level and one for
// inflating, for the next stream to take: a reset state compresses exactly
// as a new one. Freed when the library is unloaded: a host that loads and
// unloads the plug-in again and again keeps nothing.
class StateCache {
 public:
  static constexpr int kInflate = 10;  // the slot after the ten levels

  ~StateCache() {
    for (int slot = 0; slot <= kInflate; ++slot) {
      z_stream* state = slots_[slot];
      if (state == nullptr) continue;
      if (slot == kInflate)
        inflateEnd(state);
      else
        deflateEnd(state);
      delete state;
    }
  }

  z_stream* Take(int slot) {
    std::lock_guard<std::mutex> lock(mutex_);
    z_stream* state = slots_[slot];
    slots_[slot] = nullptr;
    if (state != nullptr) {
      // A reset leaves the buffers of the last use; readers count on none.
      state->next_in = nullptr;
      state->avail_in = 0;
      state->next_out = nullptr;
      state->avail_out = 0;
    }
    return state;
  }

  // False when the slot is taken: the caller ends the state itself.
  bool Keep(int slot, z_stream* state) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (slots_[slot] != nullptr) return false;
    slots_[slot] = state;
    return true;
  }

 private:
  std::mutex mutex_;
  z_stream* slots_[kInflate + 1] = {};
};

StateCache& Cache() {
  static StateCache cache;
  return cache;
}
}  // namespace

MZLibStream::MZLibStream() = default;

MZLibStream::~MZLibStream() {
  // Never throw from here: an unterminated compressing stream is dropped.
  EndState();
  source_ = nullptr;
}

void MZLibStream::EndState() {
  if (state_ == nullptr) {
    return;
  }
  const int slot = compressing_ ? level_ : StateCache::kInflate;
  const bool reset = compressing_ ? deflateReset(state_) == Z_OK : inflateReset(state_) == Z_OK;
  if (!reset || !Cache().Keep(slot, state_)) {
    if (compressing_) {
      deflateEnd(state_);
    } else {
      inflateEnd(state_);
    }
    delete state_;
  }
  state_ = nullptr;
}

int32_t MZLibStream::LevelFromQuality(int32_t quality) {
  int32_t level = (quality - 1) / 10;
  return level < 0 ? 0 : (level > 9 ? 9 : level);
}

void MZLibStream::Open(MStream* source, bool compressing, int32_t quality) {
  Close();
  compressing_ = compressing;
  source_ = source;
  position_ = 0;
  if (source == nullptr) {
    return;
  }
  level_ = LevelFromQuality(quality);
  adler_ = 1;
  checked_ = false;
  inputLength_ = 0;
  state_ = Cache().Take(compressing ? level_ : StateCache::kInflate);
  if (state_ == nullptr) {
    state_ = new z_stream{};
    int result = compressing ? deflateInit(state_, level_) : inflateInit(state_);
    if (result != Z_OK) {
      delete state_;
      state_ = nullptr;
      source_ = nullptr;
      ThrowStreamError(compressing ? "Could not initialize deflating." : "Could not initialize inflating.",
                       MException::CodeFileOpen);
    }
  }
  // zlib's own checksum runs a byte at a time; the reader checks it here,
  // sixteen at a time.
  if (!compressing) inflateValidate(state_, 0);
}

void MZLibStream::Close() {
  if (source_ == nullptr) {
    return;
  }
  if (compressing_ && state_ != nullptr) {
    ThrowStreamError("ZLIB stream has not been terminated.", MException::CodeDataReadWrite);
  }
  EndState();
  source_ = nullptr;
}

void MZLibStream::Write(const uint8_t* data, int32_t count) {
  if (count <= 0) {
    return;
  }
  if (state_ == nullptr || !compressing_) {
    ThrowStreamError("ZLIB stream is not open for compressing.", MException::CodeStreamNotSetUp);
  }
  state_->next_in = const_cast<Bytef*>(data);
  state_->avail_in = static_cast<uInt>(count);
  do {
    state_->next_out = output_;
    state_->avail_out = kBufferSize;
    deflate(state_, Z_NO_FLUSH);
    int32_t produced = kBufferSize - static_cast<int32_t>(state_->avail_out);
    if (produced > 0) {
      source_->Write(output_, produced);
    }
  } while (state_->avail_out == 0);
  position_ += count;
}

void MZLibStream::Terminate() {
  if (state_ == nullptr || !compressing_) {
    if (compressing_ && source_ != nullptr) {
      return;  // already terminated
    }
    ThrowStreamError("ZLIB stream is not open for compressing.", MException::CodeStreamNotSetUp);
  }
  state_->next_in = nullptr;
  state_->avail_in = 0;
  do {
    state_->next_out = output_;
    state_->avail_out = kBufferSize;
    deflate(state_, Z_FINISH);
    int32_t produced = kBufferSize - static_cast<int32_t>(state_->avail_out);
    if (produced > 0) {
      source_->Write(output_, produced);
    }
  } while (state_->avail_out == 0);
  EndState();
}

int32_t MZLibStream::Read(uint8_t* buffer, int32_t count) {
  if (count <= 0) {
    return 0;
  }
  if (state_ == nullptr || compressing_) {
    ThrowStreamError("ZLIB stream is not open for decompressing.", MException::CodeStreamNotSetUp);
  }
  state_->next_out = buffer;
  state_->avail_out = static_cast<uInt>(count);
  for (;;) {
    bool sourceEnded = false;
    if (state_->avail_in == 0) {
      // The last bytes of the buffer read before, where the stream's
      // checksum may begin.
      for (int32_t i = std::max(0, inputLength_ - 4); i < inputLength_; ++i) {
        std::memmove(before_, before_ + 1, 3);
        before_[3] = input_[i];
      }
      inputLength_ = 0;
      int32_t n = source_->Read(input_, kBufferSize);
      if (n > 0) {
        inputLength_ = n;
        state_->next_in = input_;
        state_->avail_in = static_cast<uInt>(n);
      } else {
        // zlib may still hold the last bits of the data (a reader that takes
        // one byte at a time meets this), so it gets one more call before
        // the data count as cut short.
        sourceEnded = true;
      }
    }
    uInt roomBefore = state_->avail_out;
    int result = inflate(state_, Z_SYNC_FLUSH);
    adler_ = Adler32(adler_, state_->next_out - (roomBefore - state_->avail_out), roomBefore - state_->avail_out);
    int32_t produced = count - static_cast<int32_t>(state_->avail_out);
    if (inflateLimit_ > 0 && position_ + produced > inflateLimit_) {
      ThrowStreamError(MStringFormatter::Create("Decompressed data exceeds the limit of {0} bytes.")
                           .AddArgument(inflateLimit_)
                           .GetResult(),
                       MException::CodeDataReadWrite);
    }
    if (result == Z_STREAM_END) {
      CheckTrailer();
      position_ += produced;
      return produced;
    }
    if (result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_MEM_ERROR) {
      ThrowStreamError(kInvalidContent, MException::CodeDataReadWrite);
    }
    if (state_->avail_out == 0) {
      break;
    }
    if (sourceEnded && state_->avail_out == roomBefore) {
      ThrowStreamError(kInvalidContent, MException::CodeGeneral);
    }
  }
  position_ += count;
  return count;
}

void MZLibStream::CheckTrailer() {
  if (checked_) return;
  checked_ = true;
  // The stream ends in its checksum (big-endian), the last four bytes that
  // inflating took.
  const int32_t taken = static_cast<int32_t>(state_->next_in - input_);
  uint8_t last[4];
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t at = taken - 4 + i;
    last[i] = at >= 0 ? input_[at] : before_[4 + at];
  }
  const uint32_t stored = uint32_t(last[0]) << 24 | uint32_t(last[1]) << 16 | uint32_t(last[2]) << 8 | last[3];
  if (stored != adler_) ThrowStreamError(kInvalidContent, MException::CodeDataReadWrite);
}

uint32_t MZLibStream::Adler32(uint32_t adler, const uint8_t* data, size_t count) {
  constexpr uint32_t kBase = 65521;
  // Most bytes the sums take before they must be reduced.
  constexpr size_t kMostBeforeReduction = 5552;
  uint64_t a = adler & 0xFFFF;
  uint64_t b = adler >> 16;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // Byte i of sixteen counts 16 - i times into the second sum.
  const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  while (count >= 16) {
    const size_t blocks = std::min(count, kMostBeforeReduction) / 16;
    __m128i bytes = zero;   // the bytes' sum so far (two lanes)
    __m128i before = zero;  // the sums so far at each block's start
    __m128i weighted = zero;
    for (size_t k = 0; k < blocks; ++k, data += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
      before = _mm_add_epi32(before, bytes);
      bytes = _mm_add_epi32(bytes, _mm_sad_epu8(v, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weightsLow));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weightsHigh));
    }
    alignas(16) uint32_t lanes[3][4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), bytes);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), before);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[2]), weighted);
    b += a * 16 * blocks + 16 * (uint64_t(lanes[1][0]) + lanes[1][2]) + uint64_t(lanes[2][0]) + lanes[2][1] +
         lanes[2][2] + lanes[2][3];
    a += uint64_t(lanes[0][0]) + lanes[0][2];
    a %= kBase;
    b %= kBase;
    count -= blocks * 16;
  }
#endif
  while (count > 0) {
    const size_t n = std::min(count, kMostBeforeReduction);
    for (size_t i = 0; i < n; ++i) {
      a += data[i];
      b += a;
    }
    data += n;
    count -= n;
    a %= kBase;
    b %= kBase;
  }
  return uint32_t(b << 16 | a);
}

MStream* MZLibStream::GetSubStream() { return source_; }

int64_t MZLibStream::GetPosition() { return position_; }

void MZLibStream::Flush() {
  if (source_ != nullptr) {
    source_->Flush();
  }
}

bool MZLibStream::IsEnd() {
  if (source_ == nullptr) {
    return true;
  }
  return source_->IsEnd();
}

bool MZLibStream::IsOpen() { return true; }
