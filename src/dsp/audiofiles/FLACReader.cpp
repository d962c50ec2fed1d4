/*
 * Decodes a FLAC stream into one memory sink per channel and converts the sinks to floats once the
 * whole stream has proved good. ReadFLAC drives libFLAC, which calls back for bytes, metadata,
 * decoded frames and errors; the callbacks share a FLACDecodeContext. They report trouble by
 * setting failed or sourceError there, and ReadFLAC turns those into exceptions after the decoder
 * has finished. The metadata callback has to see STREAMINFO before the first frame, since the
 * write callback checks frames against it.
 */
#include "dsp/audiofiles/FLACReader.h"

#include "dsp/audiofiles/AudioFileSupport.h"
#include "dsp/audiofiles/MAudioData.h"
#include "dsp/audiofiles/RawSampleConversion.h"
#include "dsp/kernels/VectorKernels.h"
#include "foundation/MException.h"
#include "streams/MStream.h"

#include <FLAC/stream_decoder.h>
#include <algorithm>
#include <cstring>
#include <limits>

using namespace audiofiles;

namespace {

FLACDecodeContext& ContextOf(void* data) { return *static_cast<FLACDecodeContext*>(data); }

// No exception may cross libFLAC: a stream that throws while libFLAC reads
// aborts the decoding, and the exception is thrown again afterwards.
FLAC__StreamDecoderReadStatus ReadCallback(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data) {
  FLACDecodeContext& context = ContextOf(data);
  // A request for no bytes could make no progress, and a count of 0 would otherwise be taken for
  // the end of the stream.
  if (*bytes == 0) return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
  try {
    const int32_t wanted = static_cast<int32_t>(std::min<size_t>(*bytes, std::numeric_limits<int32_t>::max()));
    const int32_t got = context.source->Read(buffer, wanted);
    *bytes = static_cast<size_t>(std::max(got, 0));
  } catch (...) {
    // Kept so that ReadFLAC can throw the original exception once libFLAC has returned.
    context.sourceError = std::current_exception();
    return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
  }
  return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus SeekCallback(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data) {
  try {
    // Offsets above INT64_MAX would turn negative in the cast below.
    if (offset > static_cast<FLAC__uint64>(std::numeric_limits<int64_t>::max())) {
      return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }
    ContextOf(data).source->Seek(static_cast<int64_t>(offset), MStream::kFromBeginning);
  } catch (const MException&) {
    // A stream that refuses to seek is reported to libFLAC as a status only. Other exceptions,
    // caught below, are also kept for ReadFLAC to throw again.
    return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
  } catch (...) {
    ContextOf(data).sourceError = std::current_exception();
    return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
  }
  return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
}

FLAC__StreamDecoderTellStatus TellCallback(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data) {
  try {
    *offset = static_cast<FLAC__uint64>(std::max<int64_t>(ContextOf(data).source->GetPosition(), 0));
  } catch (...) {
    // The exception is dropped here: libFLAC learns only that the position is unavailable.
    return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
  }
  return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus LengthCallback(const FLAC__StreamDecoder*, FLAC__uint64* length, void* data) {
  try {
    *length = static_cast<FLAC__uint64>(std::max<int64_t>(ContextOf(data).source->GetSize(), 0));
  } catch (...) {
    return FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR;
  }
  return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

FLAC__bool EofCallback(const FLAC__StreamDecoder*, void* data) {
  try {
    return ContextOf(data).source->IsEnd();
  } catch (...) {
    // A stream that cannot answer counts as ended, so decoding does not go on reading from it.
    return true;
  }
}

void MetadataCallback(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data) {
  // Tags, pictures and other metadata blocks do not affect the samples.
  if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO) return;
  FLACDecodeContext& context = ContextOf(data);
  const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
  context.streamInfoTotal = info.total_samples;
  // The low 32 bits become a signed number. A total of 3000000000 turns into -1294967296, which
  // ReadFLAC refuses as not positive.
  context.totalSamples = static_cast<int32_t>(static_cast<uint32_t>(info.total_samples));
  context.sampleRate = info.sample_rate;
  context.channelCount = info.channels;
  context.bitsPerSample = info.bits_per_sample;
  // The factor moves a sample to the top of 32 bits: 16-bit -32768 times 65536 is exactly
  // INT32_MIN, and 32767 becomes 2147418112.
  switch (info.bits_per_sample) {
    case 8:
      context.multiplier = 1u << 24;
      break;
    case 16:
      context.multiplier = 1u << 16;
      break;
    case 24:
      context.multiplier = 1u << 8;
      break;
    default:
      context.multiplier = 1;
      break;
  }
}

FLAC__StreamDecoderWriteStatus WriteCallback(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                             const FLAC__int32* const buffer[], void* data) {
  FLACDecodeContext& context = ContextOf(data);
  const uint32_t blockSize = frame->header.blocksize;
  // Frames must have the shape STREAMINFO declared, and every sink must stay
  // within what a memory stream (and the buffer's length) can hold.
  const uint64_t sinkBytes = static_cast<uint64_t>(context.sinks[0].GetSize()) + uint64_t{blockSize} * 4;
  // The channel count is checked before it indexes the eight sinks and libFLAC's buffer array.
  if (context.channelCount < 1 || context.channelCount > 8 || frame->header.channels != context.channelCount ||
      frame->header.bits_per_sample != context.bitsPerSample ||
      sinkBytes > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
    context.failed = true;
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  try {
    for (uint32_t c = 0; c < context.channelCount; ++c) {
      MMemoryStream& sink = context.sinks[c];
      // With a factor of 1 the decoded integers go to the sink unchanged, with no pass through the
      // block.
      if (context.multiplier == 1) {
        sink.Write(reinterpret_cast<const uint8_t*>(buffer[c]), static_cast<int32_t>(blockSize * 4));
        continue;
      }
      // A fixed stack block avoids a heap allocation per frame. A frame of 4096 samples takes four
      // rounds.
      int32_t block[1024];
      for (uint32_t done = 0; done < blockSize;) {
        const uint32_t n = std::min<uint32_t>(blockSize - done, 1024);
        for (uint32_t i = 0; i < n; ++i) {
          // A damaged frame may hold values past its width; they saturate.
          const int64_t v = int64_t{buffer[c][done + i]} * context.multiplier;
          block[i] = static_cast<int32_t>(
              std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
        }
        sink.Write(reinterpret_cast<const uint8_t*>(block), static_cast<int32_t>(n * 4));
        done += n;
      }
    }
  } catch (...) {
    // Running out of memory in a sink ends up here and is thrown again by ReadFLAC.
    context.sourceError = std::current_exception();
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
  }
  // Counted once per frame, after every channel is written, so the total is per channel and leaves
  // out aborted frames.
  context.decodedSamples += blockSize;
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void ErrorCallback(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data) {
  // Lost sync, a bad header or a frame whose CRC fails: the samples are not
  // the file's, so the load fails. Bytes after the last sample (a tag some
  // programs append) lose sync too, but the audio is whole by then.
  FLACDecodeContext& context = ContextOf(data);
  // A total of 0 means STREAMINFO gives no length. Nothing then shows that the audio is already
  // whole, so any error counts.
  if (context.streamInfoTotal == 0 || context.decodedSamples < context.streamInfoTotal) context.failed = true;
}

// Owns the decoder so that it is deleted on every way out of ReadFLAC, exceptions included.
// Copying is disabled because two holders would delete the same decoder.
class DecoderHolder {
 public:
  DecoderHolder() : decoder_(FLAC__stream_decoder_new()) {}
  ~DecoderHolder() {
    if (decoder_ != nullptr) FLAC__stream_decoder_delete(decoder_);
  }
  DecoderHolder(const DecoderHolder&) = delete;
  DecoderHolder& operator=(const DecoderHolder&) = delete;
  FLAC__StreamDecoder* Get() const { return decoder_; }

 private:
  FLAC__StreamDecoder* decoder_;
};

}  // namespace

void ReadFLAC(MAudioData& audio, MStream& stream) {
  DecoderHolder decoder;
  if (decoder.Get() == nullptr) ThrowAudioFileError("Error allocating flac decoder.");
  // libFLAC accepts this setting only before the decoder is initialised.
  FLAC__stream_decoder_set_md5_checking(decoder.Get(), true);
  FLACDecodeContext context;
  context.source = &stream;
  if (FLAC__stream_decoder_init_stream(decoder.Get(), ReadCallback, SeekCallback, TellCallback, LengthCallback,
                                       EofCallback, WriteCallback, MetadataCallback, ErrorCallback,
                                       &context) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
    ThrowAudioFileError("Error initializing flac decoder.");
  }
  // A failure is remembered, not thrown at once, because finish must still run and a saved
  // exception takes precedence.
  bool decoded = FLAC__stream_decoder_process_until_end_of_stream(decoder.Get()) != 0;
  // The MD5 comparison happens here; deleting alone would drop its result.
  decoded = FLAC__stream_decoder_finish(decoder.Get()) != 0 && decoded;
  // Comes ahead of the general check, so the caller gets the stream's own error and not "Could not
  // load flac file."
  if (context.sourceError) std::rethrow_exception(context.sourceError);
  // A stream cut short decodes cleanly up to its cut; the count tells.
  const bool complete = context.streamInfoTotal == 0 || context.decodedSamples == context.streamInfoTotal;
  // An unknown total passes the completeness test but is still refused here, because totalSamples
  // is then 0.
  if (!decoded || context.failed || !complete || context.bitsPerSample < 8 || context.bitsPerSample > 64 ||
      context.totalSamples <= 0 || context.sampleRate < 11000 || context.sampleRate > 9999999 ||
      context.channelCount < 1 || context.channelCount > 8) {
    ThrowAudioFileError("Could not load flac file.");
  }

  // The caller's buffer is first touched here, so a failed decode leaves it as it was.
  audio.bitsPerSample = static_cast<int32_t>(context.bitsPerSample);
  const int32_t frames = static_cast<int32_t>(context.sinks[0].GetSize() / 4);
  const int32_t channels = static_cast<int32_t>(context.channelCount);
  // No clearing is needed, as the loop below writes every sample of every channel.
  audio.Set(channels, static_cast<double>(context.sampleRate), frames, false);
  int32_t block[1024];
  for (int32_t c = 0; c < channels; ++c) {
    MMemoryStream& sink = context.sinks[c];
    // Writing left the position at the end of the sink; the samples are read from its start.
    sink.Seek(0, MStream::kFromBeginning);
    const uint8_t* samples = sink.GetCurrentData();
    for (int32_t done = 0; done < frames;) {
      const int32_t n = std::min<int32_t>(frames - done, 1024);
      // The copy gives the converter properly typed and aligned integers, whatever the alignment
      // of the sink's bytes.
      std::memcpy(block, samples + static_cast<std::size_t>(done) * 4, static_cast<std::size_t>(n) * 4);
      ConvertInt32ToFloat(audio.channels[c] + done, block, n, kScale32BitMono);
      done += n;
    }
  }
}
