#include "streams/MZLibStream.h"

#include "foundation/MStringFormatter.h"

#include <zlib.h>

namespace {
constexpr int32_t kBufferSize = 4096;
const char kInvalidContent[] = "Source compressed stream has invalid content.";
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
  if (compressing_) {
    deflateEnd(state_);
  } else {
    inflateEnd(state_);
  }
  delete state_;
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
  state_ = new z_stream{};
  int result = compressing ? deflateInit(state_, LevelFromQuality(quality)) : inflateInit(state_);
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
