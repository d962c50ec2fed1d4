/*
 * Turns one block's host time into the plug-in's fields; Apply runs ApplyPosition first because
 * its jump test reads the position just written.
 */
#include "host/MHostTransport.h"

#include "plugin/MAudioPlugin.h"

#include <algorithm>
#include <cmath>

double MHostTransport::RoundBarStart(double barStart, int32_t denominator) noexcept {
  const int32_t q = std::max(1, denominator / 4);
  const double x = double(q) * barStart;
  const double whole = std::floor(x);
  // With denominator 8, q is 2: a start of 1.25 gives x = 2.5, which goes up to 3 and returns 1.5.
  return (x - whole >= 0.5 ? whole + 1.0 : whole) / double(q);
}

void MHostTransport::ApplyPosition(const MHostTimeInfo& info, MAudioPlugin& plugin) noexcept {
  if (info.hasPosition) plugin.ppqPosition = info.position;
  if (info.hasTempo) plugin.tempo = info.tempo;
  if (info.hasTimeSignature) {
    plugin.timeSignatureNumerator = info.numerator;
    plugin.timeSignatureDenominator = info.denominator;
  }
  if (info.hasBarStart) {
    if (info.barStart != hostBarStart_ || info.denominator != hostDenominator_) [[unlikely]] {
      hostBarStart_ = info.barStart;
      hostDenominator_ = info.denominator;
      barStart_ = RoundBarStart(info.barStart, info.denominator);
    }
    plugin.barStart = barStart_;
  }
}

void MHostTransport::Apply(const MHostTimeInfo& info, MAudioPlugin& plugin) noexcept {
  ApplyPosition(info, plugin);
  if (info.cycleActive && info.cycleEnd - 1e-20 > info.cycleStart) {
    plugin.cycleStart = info.cycleStart;
    plugin.cycleEnd = info.cycleEnd;
  } else {
    plugin.cycleStart = -1.0;
    plugin.cycleEnd = -1.0;
  }
  if (info.playing) {
    // Negated so that a NaN distance counts as no jump. Going from 4.0 to 7.0 leaves playing as it
    // was, but lastPosition_ becomes 7.0, so a next block at 7.1 sets it.
    if (!(std::fabs(lastPosition_ - plugin.ppqPosition) > 2.0)) plugin.playing = true;
    lastPosition_ = plugin.ppqPosition;
  } else {
    plugin.playing = false;
  }
}
