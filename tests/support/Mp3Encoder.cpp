/*
 * Drives one LAME encoder from settings to finished bytes in a fixed order: parameters,
 * lame_init_params, the samples in one call, the flush, the tag, then close. The error checks
 * after lame_init close the encoder before they throw, since no owner object does it for them.
 * MakeSine supplies samples in the interleaved layout that EncodeMp3 takes.
 */
#include "support/Mp3Encoder.h"

#include <cmath>
#include <cstring>
#include <lame/lame.h>
#include <stdexcept>

namespace vellisant::test {

std::vector<uint8_t> EncodeMp3(const std::vector<int16_t>& interleaved, const Mp3Options& options) {
  lame_global_flags* lame = lame_init();
  if (lame == nullptr) throw std::runtime_error("lame_init failed");
  lame_set_in_samplerate(lame, options.sampleRate);
  // Left unset, the output rate may be chosen lower by LAME, which then resamples.
  lame_set_out_samplerate(lame, options.sampleRate);
  lame_set_num_channels(lame, options.channels);
  lame_set_mode(lame, options.channels == 1 ? MONO : JOINT_STEREO);
  lame_set_bWriteVbrTag(lame, options.infoTag ? 1 : 0);
  lame_set_quality(lame, 5);
  if (options.variable) {
    lame_set_VBR(lame, vbr_default);
    lame_set_VBR_quality(lame, static_cast<float>(options.quality));
  } else {
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, options.bitrate);
  }
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    throw std::runtime_error("lame_init_params failed");
  }
  const int frames = static_cast<int>(interleaved.size()) / options.channels;
  // LAME's worst case is 1.25 bytes per sample plus 7200; the rest is spare room for the flush.
  // 1000 frames give 1250 + 7200 + 16384 = 24834 bytes.
  std::vector<uint8_t> out(static_cast<std::size_t>(frames) * 5 / 4 + 7200 + 16384);
  std::vector<int16_t> left(frames), right(frames);
  for (int f = 0; f < frames; ++f) {
    left[f] = interleaved[f * options.channels];
    // With one channel this index falls on the left sample again, and right is then not passed on.
    right[f] = interleaved[f * options.channels + options.channels - 1];
  }
  int used = lame_encode_buffer(lame, left.data(), options.channels == 2 ? right.data() : nullptr, frames, out.data(),
                                static_cast<int>(out.size()));
  if (used < 0) {
    lame_close(lame);
    throw std::runtime_error("lame_encode_buffer failed");
  }
  // The encoder holds samples back; without the flush the end of the sound would be missing.
  const int flushed = lame_encode_flush(lame, out.data() + used, static_cast<int>(out.size()) - used);
  if (flushed < 0) {
    lame_close(lame);
    throw std::runtime_error("lame_encode_flush failed");
  }
  out.resize(static_cast<std::size_t>(used + flushed));
  if (options.infoTag) {
    // The first frame was a placeholder; the tag with the final counts
    // replaces it in place.
    uint8_t tag[4096];
    // Asked for after the flush, while the encoder is still open.
    const std::size_t tagSize = lame_get_lametag_frame(lame, tag, sizeof tag);
    if (tagSize > 0 && tagSize <= out.size()) std::memcpy(out.data(), tag, tagSize);
  }
  lame_close(lame);
  return out;
}

std::vector<int16_t> MakeSine(int frames, int channels, double frequency, double sampleRate, double amplitude) {
  std::vector<int16_t> samples(static_cast<std::size_t>(frames) * channels);
  for (int f = 0; f < frames; ++f) {
    // Amplitude 0.5 peaks at 16383.5, which lround takes to 16384; amplitude must stay within 1.0
    // for the peak to fit int16_t.
    const double v = amplitude * 32767.0 * std::sin(2.0 * M_PI * frequency * f / sampleRate);
    for (int c = 0; c < channels; ++c)
      samples[static_cast<std::size_t>(f) * channels + c] = static_cast<int16_t>(std::lround(v));
  }
  return samples;
}

}  // namespace vellisant::test
