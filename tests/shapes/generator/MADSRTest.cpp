#include "foundation/ExpectMException.h"
#include "foundation/threads/MLock.h"
#include "shapes/generator/MADSR.h"
#include "streams/xml/MXMLItem.h"
#include "support/AllocationCounter.h"
#include "support/MStringPrinting.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using Point = MEnvelope::Point;

struct XY {
  double x, y;
};

std::vector<XY> PointsOf(const MEnvelope& e) {
  std::vector<XY> out;
  for (const Point* p : e.points) out.push_back({p->x, p->y});
  return out;
}

void ExpectPoints(const MEnvelope& e, std::vector<XY> want) {
  const std::vector<XY> got = PointsOf(e);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-12) << i;
  }
}

TEST(MADSR, ConstructionValues) {
  MADSR adsr;
  EXPECT_EQ(adsr.Attack, 0.01);
  EXPECT_EQ(adsr.Decay, 0.01);
  EXPECT_EQ(adsr.Release, 0.05);
  EXPECT_EQ(adsr.Sustain, 0.5);
  EXPECT_EQ(adsr.SampleRate, 44100);
  EXPECT_EQ(adsr.Envelope.GetPointCount(), 0);
  EXPECT_EQ(adsr.EnvelopeComputer.GetItemCount(), 0);
  ExpectPoints(adsr.EnvelopeAttack, {{0, 0}, {0.5, 1}, {1, 0.5}});
  ExpectPoints(adsr.EnvelopeRelease, {{0, 1}, {1, 0}});
  EXPECT_EQ(adsr.EnvelopeAttack.GetPoint(0)->Flags, 13u);
  EXPECT_EQ(adsr.EnvelopeAttack.GetPoint(1)->Flags, Point::kLockSides | Point::kProportional);
  EXPECT_EQ(adsr.EnvelopeAttack.GetPoint(1)->Type, MEnvelope::kMode2);
}

TEST(MADSR, DefaultsAt44100) {
  MADSR adsr;
  adsr.Recalculate();
  EXPECT_EQ(adsr.DelayEnd, 0);
  EXPECT_NEAR(adsr.AttackEnd, 441, 1e-9);
  EXPECT_NEAR(adsr.HoldEnd, 441, 1e-9);
  EXPECT_NEAR(adsr.DecayEnd, 882, 1e-9);
  EXPECT_NEAR(adsr.SustainEnd, 3087, 1e-9);
  EXPECT_NEAR(adsr.ReleaseEnd, 5292, 1e-9);
  ExpectPoints(adsr.Envelope, {{0, 0}, {441, 1}, {882, 0.5}, {3087, 0.5}, {5292, 0}});
  EXPECT_EQ(adsr.Envelope.MinX, 0);
  EXPECT_NEAR(adsr.Envelope.MaxX, 5292, 1e-9);
  // Straight segments between the points, read through the computer.
  MEnvelopeComputer& c = adsr.EnvelopeComputer;
  EXPECT_NEAR(c.GetValueAt(220.5), 0.5, 1e-12);
  EXPECT_NEAR(c.GetValueAt(661.5), 0.75, 1e-12);
  EXPECT_NEAR(c.GetValueAt(2000), 0.5, 1e-12);
  EXPECT_NEAR(c.GetValueAt(4189.5), 0.25, 1e-12);
  EXPECT_EQ(c.GetValueAt(6000), 0.0);
}

TEST(MADSR, OptionalPointsAndCurvatures) {
  MADSR adsr;
  adsr.SampleRate = 1000;
  adsr.Delay = 0.1;
  adsr.Attack = 0.2;
  adsr.Hold = 0.05;
  adsr.Decay = 0.3;
  adsr.Sustain = 1.0;
  adsr.Release = 0.4;
  adsr.Smoothing = 0.25;
  adsr.AttackShape = 0.5;
  adsr.DecayShape = -0.3;
  adsr.ReleaseShape = 0.7;
  adsr.Recalculate();
  // Sustain 1: no sustain-start point, the decay runs flat into the sustain.
  ExpectPoints(adsr.Envelope, {{0, 0}, {100, 0}, {300, 1}, {350, 1}, {700, 1}, {1100, 0}});
  const double c[] = {-0.5, -0.5, -0.3, -0.3, 0.7, 0.0};
  const double smooth[] = {0, 0.25, 0.25, 0.25, 0, 0};
  for (int i = 0; i < 6; ++i) {
    const Point& p = *adsr.Envelope.GetPoint(i);
    EXPECT_EQ(p.c, c[i]) << i;
    EXPECT_EQ(p.SmoothX1, smooth[i]) << i;
    EXPECT_EQ(p.SmoothX2, smooth[i]) << i;
    EXPECT_EQ(p.Type, MEnvelope::kMode2);
    EXPECT_EQ(p.Flags, 0u);
    EXPECT_EQ(p.cx, 0.0);
  }
  // The release is the fourth-order curve with c = 0.7 from (700, 1) to (1100, 0).
  const double u = 0.5, p = 0.7 * std::pow(u, 4) + 0.3 * u;
  EXPECT_NEAR(adsr.EnvelopeComputer.GetValueAt(900), 1 - p, 1e-12);

  // Delay 0 and Hold 0 drop their points; the sustain start smooths its left side only.
  adsr.Delay = 0;
  adsr.Hold = 0;
  adsr.Sustain = 0.4;
  adsr.Recalculate();
  ExpectPoints(adsr.Envelope, {{0, 0}, {200, 1}, {500, 0.4}, {550, 0.4}, {950, 0}});
  EXPECT_EQ(adsr.Envelope.GetPoint(2)->SmoothX1, 0.25);
  EXPECT_EQ(adsr.Envelope.GetPoint(2)->SmoothX2, 0.0);
  EXPECT_EQ(adsr.Envelope.GetPoint(2)->c, 0.0);
  EXPECT_EQ(adsr.Envelope.GetPoint(0)->c, -0.5);
}

// A parameter change on the audio thread recalculates: after the first
// build, moving between every point count allocates nothing, in the
// object and in a copy of it.
TEST(MADSR, RecalculatingAnyClassicEnvelopeAgainAllocatesNothing) {
  struct Case {
    double delay, hold, sustain;
    std::vector<XY> points;  // at 1000 Hz, attack 0.2 s, decay 0.3 s, release 0.4 s
  };
  const std::vector<Case> cases = {
      {0.0, 0.0, 0.4, {{0, 0}, {200, 1}, {500, 0.4}, {550, 0.4}, {950, 0}}},
      {0.1, 0.05, 0.4, {{0, 0}, {100, 0}, {300, 1}, {350, 1}, {650, 0.4}, {700, 0.4}, {1100, 0}}},
      {0.0, 0.0, 1.0, {{0, 0}, {200, 1}, {550, 1}, {950, 0}}},
      {0.1, 0.0, 0.4, {{0, 0}, {100, 0}, {300, 1}, {600, 0.4}, {650, 0.4}, {1050, 0}}},
      {0.0, 0.0, 0.4, {{0, 0}, {200, 1}, {500, 0.4}, {550, 0.4}, {950, 0}}},
      {0.0, 0.0, 1.0, {{0, 0}, {200, 1}, {550, 1}, {950, 0}}},
      {0.1, 0.05, 0.4, {{0, 0}, {100, 0}, {300, 1}, {350, 1}, {650, 0.4}, {700, 0.4}, {1100, 0}}},
  };
  MADSR adsr;
  adsr.SampleRate = 1000;
  adsr.Attack = 0.2;
  adsr.Decay = 0.3;
  adsr.Release = 0.4;
  adsr.Smoothing = 0.25;
  adsr.Recalculate();
  MADSR copy(adsr);
  for (MADSR* object : {&adsr, &copy}) {
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(i);
      object->Delay = cases[i].delay;
      object->Hold = cases[i].hold;
      object->Sustain = cases[i].sustain;
      vellisant::test::AllocationCounter counter;
      object->Recalculate();
      EXPECT_EQ(counter.Allocations(), 0);
      ExpectPoints(object->Envelope, cases[i].points);
      EXPECT_NEAR(object->EnvelopeComputer.GetValueAt(cases[i].points.back().x + 1), 0.0, 1e-12);
    }
  }
}

// The computer follows every recalculation, also one that finds the
// envelope as it was: after an assignment that brought an envelope never
// built, after the custom shape and back, and after a change and back.
TEST(MADSR, TheComputerFollowsEveryRecalculation) {
  // 1000 Hz, attack 0.2 s, decay 0.3 s to 0.4, release 0.4 s: straight
  // segments through (0, 0), (200, 1), (500, 0.4), (550, 0.4), (950, 0).
  auto settle = [](MADSR& a) {
    a.SampleRate = 1000;
    a.Attack = 0.2;
    a.Decay = 0.3;
    a.Sustain = 0.4;
    a.Release = 0.4;
  };
  auto expectValues = [](MADSR& a) {
    MEnvelopeComputer& c = a.EnvelopeComputer;
    EXPECT_NEAR(c.GetValueAt(100), 0.5, 1e-12);
    EXPECT_NEAR(c.GetValueAt(350), 0.7, 1e-12);
    EXPECT_NEAR(c.GetValueAt(525), 0.4, 1e-12);
    EXPECT_NEAR(c.GetValueAt(750), 0.2, 1e-12);
    EXPECT_NEAR(c.GetValueAt(50), 0.25, 1e-12);  // read back after the later ones
  };
  MADSR adsr;
  settle(adsr);
  adsr.Recalculate();
  expectValues(adsr);
  adsr.Recalculate();
  expectValues(adsr);

  // Same settings, nothing built: the computer it brings is empty.
  MADSR unbuilt;
  settle(unbuilt);
  adsr = unbuilt;
  adsr.Recalculate();
  expectValues(adsr);

  adsr.CustomShape = 1;
  adsr.Recalculate();
  adsr.CustomShape = 0;
  adsr.Recalculate();
  expectValues(adsr);

  adsr.Sustain = 0.8;
  adsr.Recalculate();
  EXPECT_NEAR(adsr.EnvelopeComputer.GetValueAt(350), 0.9, 1e-12);
  adsr.Sustain = 0.4;
  adsr.Recalculate();
  expectValues(adsr);

  // An envelope edited in place gets its computed points back, and so do
  // the boundaries.
  adsr.Envelope.GetPoint(1)->y = 0.5;
  adsr.Recalculate();
  expectValues(adsr);
  adsr.ReleaseEnd = 5.0;
  adsr.Recalculate();
  EXPECT_NEAR(adsr.ReleaseEnd, 950.0, 1e-9);
  adsr.SampleRate = 2000;
  adsr.Recalculate();
  EXPECT_NEAR(adsr.EnvelopeComputer.GetValueAt(200), 0.5, 1e-12);
}

TEST(MADSR, CustomShapes) {
  MADSR adsr;
  adsr.CustomShape = 1;
  adsr.Delay = 0.5;  // not used by the custom shapes
  adsr.Hold = 0.5;
  adsr.Recalculate();
  EXPECT_EQ(adsr.DelayEnd, 0);
  EXPECT_NEAR(adsr.AttackEnd, 441, 1e-9);
  EXPECT_NEAR(adsr.DecayEnd, 441, 1e-9);
  EXPECT_NEAR(adsr.SustainEnd, 2646, 1e-9);
  EXPECT_NEAR(adsr.ReleaseEnd, 4851, 1e-9);
  // The release starts where the drawn attack ends: scaled from 1 to 0.5.
  ExpectPoints(adsr.Envelope, {{0, 0}, {220.5, 1}, {441, 0.5}, {2646, 0.5}, {4851, 0}});
  EXPECT_EQ(adsr.Envelope.MinX, 0);
  EXPECT_NEAR(adsr.Envelope.MaxX, 4851, 1e-9);
  EXPECT_NEAR(adsr.EnvelopeComputer.GetValueAt(1500), 0.5, 1e-12);
  EXPECT_NEAR(adsr.EnvelopeComputer.GetValueAt(3748.5), 0.25, 1e-12);
  // The drawn shapes themselves are untouched.
  ExpectPoints(adsr.EnvelopeRelease, {{0, 1}, {1, 0}});

  // Inner release points spread over the scaled range.
  Point inner;
  inner.x = 0.5;
  inner.y = 0.8;
  adsr.EnvelopeRelease.points.InsertAt(1, new Point(inner));
  adsr.EnvelopeRelease.GetPoint(2)->y = 0.2;
  adsr.Recalculate();
  // Scaled by 0.5: 0.5, 0.4, 0.1 on the range 0 to 0.5, then spread: the
  // first keeps its level, the others map 0.1 to 0 and 0.5 to 0.5.
  const double span = 0.5 - 0.1;
  ExpectPoints(adsr.Envelope,
               {{0, 0}, {220.5, 1}, {441, 0.5}, {2646, 0.5}, {2646 + 1102.5, (0.4 - 0.1) * 0.5 / span}, {4851, 0}});
  // Switching back keeps the drawn shapes for later.
  adsr.CustomShape = 0;
  adsr.Recalculate();
  EXPECT_EQ(adsr.Envelope.GetPointCount(), 7);  // with the delay and hold points
  EXPECT_EQ(adsr.EnvelopeRelease.GetPointCount(), 3);
}

class RefusingLock final : public MSynchronizer {
 public:
  int32_t Lock(int32_t) override {
    ++locks;
    return refuse ? 1 : 0;
  }
  void Unlock() override { ++unlocks; }
  bool refuse = false;
  int locks = 0;
  int unlocks = 0;
};

TEST(MADSR, RecalculateHoldsTheLockTarget) {
  RefusingLock lock;
  MADSR adsr;
  adsr.LockTarget = &lock;
  adsr.Recalculate();
  EXPECT_EQ(lock.locks, 1);
  EXPECT_EQ(lock.unlocks, 1);
  lock.refuse = true;
  adsr.Attack = 1;
  EXPECT_MEXCEPTION(adsr.Recalculate(), "Could not acquire mutex.");
  EXPECT_NEAR(adsr.AttackEnd, 441, 1e-9);  // nothing recalculated
  EXPECT_EQ(lock.unlocks, 1);
  // With a rate: set in the same single hold, or not at all.
  EXPECT_MEXCEPTION(adsr.Recalculate(48000.0), "Could not acquire mutex.");
  EXPECT_EQ(adsr.SampleRate, 44100.0);
  lock.refuse = false;
  adsr.Recalculate(48000.0);
  EXPECT_EQ(lock.locks, 4);  // the refused tries counted
  EXPECT_EQ(lock.unlocks, 2);
  EXPECT_EQ(adsr.SampleRate, 48000.0);
  EXPECT_NEAR(adsr.AttackEnd, 48000.0, 1e-9);

  // The lock belongs to the owner: copies do not take it along.
  MADSR copy(adsr);
  EXPECT_EQ(copy.LockTarget, nullptr);
  MADSR owner;
  RefusingLock ownLock;
  owner.LockTarget = &ownLock;
  owner = adsr;
  EXPECT_EQ(owner.LockTarget, &ownLock);
  EXPECT_EQ(owner.Attack, 1);
  EXPECT_EQ(owner.EnvelopeComputer.GetItemCount(), adsr.EnvelopeComputer.GetItemCount());
}

std::vector<std::string> AttributeNames(const MXMLItem& item) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < item.GetAttributeCount(); ++i)
    names.push_back(vellisant::test::ToUtf8(item.GetAttributeAt(i).name));
  return names;
}

TEST(MADSRStore, ClassicAndCustomForms) {
  MADSR adsr;
  adsr.Sustain = 0.3;
  MXMLItem item(MString("MIDIEnvelope"));
  item.SetAttribute(MString("CustomShape"), MString("1"));
  MXMLStoreContext save(1, &item);
  adsr.Store(save);
  EXPECT_EQ(AttributeNames(item),
            (std::vector<std::string>{"Attack", "AttackShape", "Decay", "DecayShape", "Delay", "Hold", "Release",
                                      "ReleaseShape", "Smoothing", "Sustain"}));
  EXPECT_EQ(item.GetSubItemCount(), 0);

  MADSR custom;
  custom.CustomShape = 1;
  custom.Release = 0.25;
  MXMLItem customItem(MString("MIDIEnvelope"));
  MXMLStoreContext saveCustom(1, &customItem);
  custom.Store(saveCustom);
  EXPECT_EQ(AttributeNames(customItem), (std::vector<std::string>{"Attack", "CustomShape", "Release"}));
  EXPECT_EQ(vellisant::test::ToUtf8(customItem.GetAttributeOrDefault(MString("CustomShape"), MString())), "1");
  ASSERT_EQ(customItem.GetSubItemCount(), 2);
  EXPECT_EQ(customItem.GetSubItemAt(0)->GetSubItemCount(), 3);  // the attack's points
  EXPECT_EQ(customItem.GetSubItemAt(1)->GetSubItemCount(), 2);

  // Both forms come back and are recalculated on load.
  MADSR back;
  MXMLStoreContext load(0, &item);
  back.Store(load);
  EXPECT_EQ(back.CustomShape, 0);
  EXPECT_EQ(back.Sustain, 0.3);
  EXPECT_NEAR(back.ReleaseEnd, 5292, 1e-9);
  MADSR customBack;
  customBack.EnvelopeRelease.ClearPoints();
  MXMLStoreContext loadCustom(0, &customItem);
  customBack.Store(loadCustom);
  EXPECT_EQ(customBack.CustomShape, 1);
  EXPECT_EQ(customBack.Release, 0.25);
  ExpectPoints(customBack.EnvelopeRelease, {{0, 1}, {1, 0}});
  EXPECT_NEAR(customBack.ReleaseEnd, 2646 + 0.25 * 44100, 1e-9);
}

TEST(MADSRStore, MissingValuesStayAndStoredValuesAreLimited) {
  MXMLItem item(MString("MIDIEnvelope"));
  item.SetAttribute(MString("Attack"), MString("-2"));
  item.SetAttribute(MString("Release"), MString("1e6"));
  item.SetAttribute(MString("Sustain"), MString("1.5"));
  item.SetAttribute(MString("AttackShape"), MString("-3"));
  item.SetAttribute(MString("Hold"), MString("nan"));
  MADSR adsr;
  adsr.CustomShape = 1;  // no "CustomShape" switches the mode off
  adsr.Decay = 0.2;
  MXMLStoreContext load(0, &item);
  adsr.Store(load);
  EXPECT_EQ(adsr.CustomShape, 0);
  EXPECT_EQ(adsr.Attack, 0);
  EXPECT_EQ(adsr.Release, MADSR::kMaximumTime);
  EXPECT_EQ(adsr.Sustain, 1);
  EXPECT_EQ(adsr.AttackShape, -1);
  EXPECT_EQ(adsr.Hold, 0);
  EXPECT_EQ(adsr.Decay, 0.2);
  EXPECT_EQ(adsr.Delay, 0);
  // The points stay in order.
  for (int i = 1; i < adsr.Envelope.GetPointCount(); ++i)
    EXPECT_LE(adsr.Envelope.GetPoint(i - 1)->x, adsr.Envelope.GetPoint(i)->x);
}

}  // namespace
