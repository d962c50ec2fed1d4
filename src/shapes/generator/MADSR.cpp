/*
 * Turns the envelope settings into a point list in samples and builds the computer that playback
 * reads. Store and both Recalculate forms end up in RecalculateHeld, which picks the classic or
 * the custom build and hands Envelope to EnvelopeComputer. The classic path compares its settings
 * and points with the record in built_ and skips work that would change nothing. It also swaps in
 * ready point lists when the point count changes, so built_, classicLists_, Envelope and
 * EnvelopeComputer have to be kept in step.
 */
#include "shapes/generator/MADSR.h"

#include "foundation/threads/MLock.h"
#include "streams/xml/MXMLItem.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

using Point = MEnvelope::Point;

// A generated point: "Mode 2", smoothing type 0, no flags.
Point Generated(double x, double y, double c, double smoothLeft, double smoothRight) {
  Point p;
  p.x = x;
  p.y = y;
  p.c = c;
  p.SmoothX1 = smoothLeft;
  p.SmoothX2 = smoothRight;
  p.Type = MEnvelope::kMode2;
  p.SmoothingType = 0;
  p.Flags = 0;
  return p;
}

// Replaces the points, reusing the records already there so that a
// recalculation that keeps the point count does not allocate.
void SetPoints(MEnvelope& envelope, const Point* points, int32_t count) {
  while (envelope.GetPointCount() > count) envelope.DeletePointAt(envelope.GetPointCount() - 1);
  for (int32_t i = 0; i < count; ++i) {
    if (i < envelope.GetPointCount())
      *envelope.GetPoint(i) = points[i];
    else
      envelope.AddPoint(points[i]);
  }
}

// A stored real: missing leaves the value as it is; a value outside the
// range (or not a number) is brought into it.
void LoadReal(MXMLItem& item, const char* name, double& value, double lo, double hi) {
  // GetAttribute takes no name and reads what HasAttribute has just found, so the two calls belong
  // together.
  if (!item.HasAttribute(MString(name))) return;
  const double v = MString::ToDouble(item.GetAttribute());
  // Written as a negated comparison because a NaN fails every ordered comparison: it takes lo
  // here, whereas a test for v < lo would let it through to the else branch and store it.
  if (!(v >= lo))
    value = lo;
  else
    value = v > hi ? hi : v;
}

void LoadEnvelope(MXMLItem& item, const char* name, MEnvelope& envelope) {
  if (!item.HasSubItem(MString(name))) return;
  MXMLStoreContext child(0, item.GetSubItem());
  envelope.Store(child);
}

void SaveEnvelope(MXMLItem& item, uint32_t mode, const char* name, MEnvelope& envelope) {
  MXMLStoreContext child(mode, item.GetOrAddSubItem(MString(name)));
  envelope.Store(child);
}

}  // namespace

MADSR::MADSR() {
  EnvelopeAttack.AddEndPoints(0.0, 0.5);
  Point peak;
  peak.x = 0.5;
  peak.y = 1.0;
  peak.Type = MEnvelope::kMode2;
  peak.SmoothingType = 0;
  peak.Flags = Point::kLockSides | Point::kProportional;
  EnvelopeAttack.points.InsertAt(1, new Point(peak));
  EnvelopeRelease.AddEndPoints(1.0, 0.0);
  FillClassicLists();
}

void MADSR::FillClassicLists() {
  for (int32_t count = kClassicMinPoints; count <= kClassicMaxPoints; ++count) {
    PointList& list = classicLists_[count - kClassicMinPoints];
    list.Clear();
    // Envelope itself holds the list of this count, so its slot stays empty to take that list back
    // later. A new object has no points yet and gets all four slots filled.
    if (count == Envelope.GetPointCount()) continue;
    for (int32_t i = 0; i < count; ++i) list.Add(new Point);
  }
  // The computer's room for the largest envelope.
  EnvelopeComputer.Reserve(kClassicMaxPoints);
}

void MADSR::UseClassicList(int32_t count) {
  const int32_t current = Envelope.GetPointCount();
  if (current == count) return;
  // Going from 5 to 6 points, slot 2 gives its six records to Envelope and receives the five old
  // ones, which then move on to the empty slot 1. The records swapped in hold stale values until
  // SetPoints overwrites them.
  PointList& wanted = classicLists_[count - kClassicMinPoints];
  if (wanted.GetCount() != count) return;  // SetPoints makes them
  std::swap(Envelope.points, wanted);
  // The list given back goes to its own slot; one of no classic count (a
  // custom shape's) or one whose slot is taken is let go.
  if (current >= kClassicMinPoints && current <= kClassicMaxPoints &&
      classicLists_[current - kClassicMinPoints].IsEmpty())
    std::swap(wanted, classicLists_[current - kClassicMinPoints]);
  else
    wanted.Clear();
}

MADSR::MADSR(const MADSR& other)
    : Delay(other.Delay),
      Attack(other.Attack),
      Hold(other.Hold),
      Decay(other.Decay),
      Release(other.Release),
      Sustain(other.Sustain),
      Smoothing(other.Smoothing),
      AttackShape(other.AttackShape),
      DecayShape(other.DecayShape),
      ReleaseShape(other.ReleaseShape),
      SampleRate(other.SampleRate),
      DelayEnd(other.DelayEnd),
      AttackEnd(other.AttackEnd),
      HoldEnd(other.HoldEnd),
      DecayEnd(other.DecayEnd),
      SustainEnd(other.SustainEnd),
      ReleaseEnd(other.ReleaseEnd),
      Envelope(other.Envelope),
      EnvelopeComputer(other.EnvelopeComputer),
      CustomShape(other.CustomShape),
      EnvelopeAttack(other.EnvelopeAttack),
      EnvelopeRelease(other.EnvelopeRelease),
      LockTarget(nullptr) {
  // Neither the ready lists nor built_ are copied: the lists are made to suit the copied
  // Envelope's count, and built_ starts as unknown, so the first classic recalculation builds the
  // computer.
  FillClassicLists();
}

MADSR& MADSR::operator=(const MADSR& other) {
  if (this == &other) return *this;
  MSynchronizer* lock = LockTarget;
  // Copying into a temporary first means that an exception during the copy leaves this object as
  // it was.
  MADSR copy(other);
  Delay = copy.Delay;
  Attack = copy.Attack;
  Hold = copy.Hold;
  Decay = copy.Decay;
  Release = copy.Release;
  Sustain = copy.Sustain;
  Smoothing = copy.Smoothing;
  AttackShape = copy.AttackShape;
  DecayShape = copy.DecayShape;
  ReleaseShape = copy.ReleaseShape;
  SampleRate = copy.SampleRate;
  DelayEnd = copy.DelayEnd;
  AttackEnd = copy.AttackEnd;
  HoldEnd = copy.HoldEnd;
  DecayEnd = copy.DecayEnd;
  SustainEnd = copy.SustainEnd;
  ReleaseEnd = copy.ReleaseEnd;
  Envelope = static_cast<MEnvelope&&>(copy.Envelope);
  EnvelopeComputer = static_cast<MEnvelopeComputer&&>(copy.EnvelopeComputer);
  // The record describes the computer that was just replaced. Left in place, it could match a
  // later Envelope and keep a computer that was not built from it.
  built_.count = -1;
  built_.settingsKnown = false;
  CustomShape = copy.CustomShape;
  EnvelopeAttack = static_cast<MEnvelope&&>(copy.EnvelopeAttack);
  EnvelopeRelease = static_cast<MEnvelope&&>(copy.EnvelopeRelease);
  LockTarget = lock;
  FillClassicLists();
  return *this;
}

void MADSR::Recalculate() {
  MLockGuard guard(LockTarget);
  RecalculateHeld();
}

void MADSR::Recalculate(double sampleRate) {
  MLockGuard guard(LockTarget);
  SampleRate = sampleRate;
  RecalculateHeld();
}

void MADSR::RecalculateHeld() {
  if (CustomShape != 0) {
    BuildCustom();
    // No envelope has -1 points, so this alone defeats the early return below after a switch back
    // to the classic form, even if settingsKnown is still set.
    built_.count = -1;
    EnvelopeComputer.SetEnvelope(Envelope);
    return;
  }
  // Loads re-initialise every modulator: most find everything as the last
  // build left it.
  double settings[kClassicSettings];
  ClassicSettings(settings);
  // Envelope is compared as well as the settings, since it is a public member that may have been
  // changed since the last build.
  if (built_.settingsKnown && std::memcmp(settings, built_.settings, sizeof(settings)) == 0 &&
      IsComputerBuiltFrom(Envelope))
    return;
  // Cleared before the build starts, so that an exception on the way cannot leave old settings
  // marked as current.
  built_.settingsKnown = false;
  BuildClassic();
  if (!IsComputerBuiltFrom(Envelope)) {
    // The count is withdrawn before the computer changes and set again by RememberBuild only after
    // SetEnvelope has succeeded.
    built_.count = -1;
    EnvelopeComputer.SetEnvelope(Envelope);
    RememberBuild(Envelope);
  }
  // Taken again after the build, because the first snapshot holds the boundaries from before
  // BuildClassic wrote them.
  ClassicSettings(built_.settings);
  built_.settingsKnown = built_.count >= 0;
}

void MADSR::ClassicSettings(double* out) const noexcept {
  // Eleven settings and six boundaries make up the 17 values. A new setting that BuildClassic
  // reads has to be added here and to kClassicSettings, or a change to it alone would be skipped.
  const double values[kClassicSettings] = {SampleRate, Delay,     Attack,      Hold,       Decay,        Release,
                                           Sustain,    Smoothing, AttackShape, DecayShape, ReleaseShape, DelayEnd,
                                           AttackEnd,  HoldEnd,   DecayEnd,    SustainEnd, ReleaseEnd};
  std::memcpy(out, values, sizeof(values));
}

bool MADSR::IsComputerBuiltFrom(const MEnvelope& envelope) const noexcept {
  const int32_t n = envelope.GetPointCount();
  if (n != built_.count) return false;
  // Comparing bytes errs towards rebuilding: 0.0 and -0.0 count as different, while a NaN with the
  // same bits counts as equal.
  const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
  if (!same(envelope.MinX, built_.minX) || !same(envelope.MaxX, built_.maxX) || !same(envelope.MinY, built_.minY) ||
      !same(envelope.MaxY, built_.maxY))
    return false;
  for (int32_t i = 0; i < n; ++i)
    if (!same(*envelope.GetPoint(i), built_.points[i])) return false;
  return true;
}

void MADSR::RememberBuild(const MEnvelope& envelope) noexcept {
  const int32_t n = envelope.GetPointCount();
  if (n > kClassicMaxPoints) return;
  for (int32_t i = 0; i < n; ++i) built_.points[i] = *envelope.GetPoint(i);
  built_.minX = envelope.MinX;
  built_.maxX = envelope.MaxX;
  built_.minY = envelope.MinY;
  built_.maxY = envelope.MaxY;
  built_.count = n;
}

void MADSR::BuildClassic() {
  const double r = SampleRate;
  // Each boundary adds to the one before. The default settings at 44100 give 0, 441, 441, 882,
  // 3087 and 5292, and five points, as delay and hold are left out.
  DelayEnd = r * Delay;
  AttackEnd = DelayEnd + r * Attack;
  HoldEnd = AttackEnd + r * Hold;
  DecayEnd = HoldEnd + r * Decay;
  SustainEnd = DecayEnd + r * kSustainStretch;
  ReleaseEnd = SustainEnd + r * Release;

  // A point's curvature shapes the segment that starts at it.
  Point points[7];
  // Four points are always made; delay, hold and decay each add one at most, which gives the 4 to
  // 7 that the ready lists and built_ have room for.
  int32_t count = 0;
  points[count++] = Generated(0.0, 0.0, -AttackShape, 0.0, 0.0);
  if (DelayEnd > 0.0) points[count++] = Generated(DelayEnd, 0.0, -AttackShape, Smoothing, Smoothing);
  points[count++] = Generated(AttackEnd, 1.0, DecayShape, Smoothing, Smoothing);
  // Without a hold this point would fall on the same X as the peak.
  if (HoldEnd - 1e-20 > AttackEnd) points[count++] = Generated(HoldEnd, 1.0, DecayShape, Smoothing, Smoothing);
  // At full sustain the decay has nothing to fall to, and the segment from the peak to SustainEnd
  // has both ends at 1.
  if (std::fabs(Sustain - 1.0) >= 1e-50) points[count++] = Generated(DecayEnd, Sustain, 0.0, Smoothing, 0.0);
  points[count++] = Generated(SustainEnd, Sustain, ReleaseShape, 0.0, 0.0);
  points[count++] = Generated(ReleaseEnd, 0.0, 0.0, 0.0, 0.0);
  // Has to come before SetPoints, which would otherwise reach the new count by deleting or adding
  // records.
  UseClassicList(count);
  SetPoints(Envelope, points, count);
  Envelope.MinX = 0.0;
  Envelope.MaxX = ReleaseEnd;
}

void MADSR::BuildCustom() {
  const double r = SampleRate;
  // Delay, Hold and Decay play no part here. With Attack 0.01 and Release 0.05 at 44100, the
  // attack ends at 441, the sustain at 2646 and the release at 4851.
  DelayEnd = 0.0;
  AttackEnd = r * Attack;
  HoldEnd = AttackEnd;
  DecayEnd = AttackEnd;
  SustainEnd = DecayEnd + r * kSustainStretch;
  ReleaseEnd = SustainEnd + r * Release;

  // The drawn attack and decay span the attack time.
  Envelope = EnvelopeAttack;
  Envelope.MinX *= AttackEnd;
  Envelope.MaxX *= AttackEnd;
  for (Point* p : Envelope.points) p->x *= AttackEnd;

  // The drawn release spans the release time after the sustain stretch and
  // starts at the level where the attack and decay end.
  MEnvelope release = EnvelopeRelease;
  // Only the copy is moved and scaled, so the drawn release keeps its 0 to 1 form for the next
  // recalculation.
  for (Point* p : release.points) p->x = p->x * (r * Release) + SustainEnd;
  // An attack part ending at 0.5 and a release starting at 1 give a ratio of 0.5. A release that
  // starts at zero cannot be scaled to meet the level and keeps its own values.
  if (Envelope.GetPointCount() > 0 && release.GetPointCount() > 0 && std::fabs(release.GetPoint(0)->y) >= 1e-50) {
    const double ratio = Envelope.GetPoint(Envelope.GetPointCount() - 1)->y / release.GetPoint(0)->y;
    for (Point* p : release.points) p->y *= ratio;
    release.MinY *= ratio;
    release.MaxY *= ratio;
  }
  release.ScaleYToRange();

  Envelope.AppendPoints(release);
  // The range spans both parts before the points are validated, or the
  // release would be clamped onto the attack's end.
  Envelope.MinX = 0.0;
  Envelope.MaxX = ReleaseEnd;
  Envelope.ValidatePoints();
}

void MADSR::Store(MXMLStoreContext& context) {
  MXMLItem& item = *context.current;
  if (context.mode != 0) {
    item.SetDoubleAttribute(MString("Attack"), Attack);
    item.SetDoubleAttribute(MString("Release"), Release);
    if (CustomShape != 0) {
      item.SetIntAttribute(MString("CustomShape"), CustomShape);
      SaveEnvelope(item, context.mode, "EnvelopeAttack", EnvelopeAttack);
      SaveEnvelope(item, context.mode, "EnvelopeRelease", EnvelopeRelease);
    } else {
      // A load takes a missing attribute as the classic form, so one left in the item by an
      // earlier custom save has to go.
      item.RemoveAttribute(MString("CustomShape"));
      item.SetDoubleAttribute(MString("Delay"), Delay);
      item.SetDoubleAttribute(MString("Hold"), Hold);
      item.SetDoubleAttribute(MString("Decay"), Decay);
      item.SetDoubleAttribute(MString("AttackShape"), AttackShape);
      item.SetDoubleAttribute(MString("DecayShape"), DecayShape);
      item.SetDoubleAttribute(MString("ReleaseShape"), ReleaseShape);
      item.SetDoubleAttribute(MString("Sustain"), Sustain);
      item.SetDoubleAttribute(MString("Smoothing"), Smoothing);
    }
    return;
  }

  LoadReal(item, "Attack", Attack, 0.0, kMaximumTime);
  LoadReal(item, "Release", Release, 0.0, kMaximumTime);
  // Any nonzero number loads as 1. In the custom form the classic-only settings keep the values
  // they had.
  CustomShape = item.HasAttribute(MString("CustomShape")) && MString::ToInteger(item.GetAttribute(), 10) != 0;
  if (CustomShape != 0) {
    LoadEnvelope(item, "EnvelopeAttack", EnvelopeAttack);
    LoadEnvelope(item, "EnvelopeRelease", EnvelopeRelease);
  } else {
    LoadReal(item, "Delay", Delay, 0.0, kMaximumTime);
    LoadReal(item, "Hold", Hold, 0.0, kMaximumTime);
    LoadReal(item, "Decay", Decay, 0.0, kMaximumTime);
    LoadReal(item, "AttackShape", AttackShape, -1.0, 1.0);
    LoadReal(item, "DecayShape", DecayShape, -1.0, 1.0);
    LoadReal(item, "ReleaseShape", ReleaseShape, -1.0, 1.0);
    LoadReal(item, "Sustain", Sustain, 0.0, 1.0);
    LoadReal(item, "Smoothing", Smoothing, 0.0, 1.0);
  }
  // The boundaries and the generated points are not stored, so they are derived here with the
  // SampleRate the object already has.
  Recalculate();
}
