#include "streams/MZLibStream.h"

#include "foundation/MStringFormatter.h"

#include <mutex>
#include <zlib.h>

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
  state_ = Cache().Take(compressing ? level_ : StateCache::kInflate);
  if (state_ != nullptr) return;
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
      int32_t n = source_->Read(input_, kBufferSize);
      if (n > 0) {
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
    int32_t produced = count - static_cast<int32_t>(state_->avail_out);
    if (inflateLimit_ > 0 && position_ + produced > inflateLimit_) {
      ThrowStreamError(MStringFormatter::Create("Decompressed data exceeds the limit of {0} bytes.")
                           .AddArgument(inflateLimit_)
                           .GetResult(),
                       MException::CodeDataReadWrite);
    }
    if (result == Z_STREAM_END) {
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
