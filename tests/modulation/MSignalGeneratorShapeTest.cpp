#include "foundation/MException.h"
#include "modulation/MSignalGeneratorShape.h"
#include "streams/MMemoryStream.h"
#include "streams/xml/MXMLItem.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int N = MSignalGenerator::kTableLength;

// A shape with some of everything a load reads set away from the defaults.
void Customise(MSignalGenerator& g) {
  g.ShapePosition = 7.25;
  g.Smoothness = 0.3;
  g.EnvelopeDepth = 0.4;
  g.StepDepth = 0.25;
  g.Item[2] = -0.5f;
  g.Operations.Skew = 0.2;
  g.Operations.Harmonic[1] = 0.3;
  g.CustomSampleEnabled = 1;
  g.Depth = 0.2;
  for (int n = 0; n < N; ++n) g.GetCustomTable()[n] = float(std::sin(n * 0.003));
  g.Recalculate();
}

std::unique_ptr<MXMLItem> Saved(MSignalGeneratorShape& shape) {
  auto element = std::make_unique<MXMLItem>(MString("shape"));
  shape.Save(*element);
  return element;
}

// A load as a settings load makes it: staged before the locks, published
// under them, the stage freed after.
void StagedLoad(MSignalGeneratorShape& shape, MXMLItem& element) {
  shape.Stage(element);
  shape.Load(element);
  shape.Unstage();
}

// Everything a load leaves that later blocks or saves can tell apart: the
// settings, the table the next block plays, its scale and the flags.
void ExpectLoadedAlike(MSignalGeneratorShape& a, MSignalGeneratorShape& b) {
  EXPECT_TRUE(Saved(a)->IsSameAs(*Saved(b)));
  a.RecalculateIfNeeded();
  b.RecalculateIfNeeded();
  const float* ta = a.generator.GetPlayedTable();
  const float* tb = b.generator.GetPlayedTable();
  for (int n = 0; n <= N; ++n) ASSERT_EQ(ta[n], tb[n]) << n;
  EXPECT_EQ(a.generator.GetPlayedLookupScale(), b.generator.GetPlayedLookupScale());
  EXPECT_EQ(a.generator.RecalculatePending.load(), b.generator.RecalculatePending.load());
  EXPECT_EQ(a.generator.AnalysisPending.load(), b.generator.AnalysisPending.load());
  EXPECT_EQ(a.generator.SmoothingKernel.GetHalfWidth(), b.generator.SmoothingKernel.GetHalfWidth());
  for (int i = 0; i < a.generator.SmoothingKernel.GetTapCount(); ++i)
    ASSERT_EQ(a.generator.SmoothingKernel.GetTaps()[i], b.generator.SmoothingKernel.GetTaps()[i]) << i;
}

// True when the load published a table: the next block swaps to it.
bool Published(MSignalGeneratorShape& shape, const std::function<void()>& load) {
  shape.RecalculateIfNeeded();
  const float* before = shape.generator.GetPlayedTable();
  load();
  shape.RecalculateIfNeeded();
  return shape.generator.GetPlayedTable() != before;
}

TEST(MSignalGeneratorShape, ALoadOfWhatTheShapeAlreadyHoldsPublishesNothing) {
  MSignalGeneratorShape shape;
  Customise(shape.generator);
  auto element = Saved(shape);
  // The first load would only set what the shape holds; the next ones,
  // staged or not, find the element and the settings it left.
  EXPECT_FALSE(Published(shape, [&] { StagedLoad(shape, *element); }));
  EXPECT_FALSE(Published(shape, [&] { StagedLoad(shape, *element); }));
  EXPECT_FALSE(Published(shape, [&] { shape.Load(*element); }));
  // A save of the loaded settings reads back as the same element.
  auto again = Saved(shape);
  EXPECT_FALSE(Published(shape, [&] { StagedLoad(shape, *again); }));

  MSignalGeneratorShape fresh;
  StagedLoad(fresh, *element);
  ExpectLoadedAlike(shape, fresh);
}

// Whatever changed the shape since its last load, or whatever differs in
// the element, the load is a full one; settings that only came back to
// what the load left skip it. Either way the shape ends as a full load on
// a shape without any record of loads leaves it.
TEST(MSignalGeneratorShape, AChangeSinceTheLastLoadMakesAFullLoadAndALoadEndsAsAFullOne) {
  // Automation's way: the field stored whole, the flag set after it.
  auto automate = [](double& field, double value) { std::atomic_ref<double>(field).store(value); };
  auto rebuild = [](MSignalGenerator& g) {
    g.RecalculatePending = true;
    g.RebuildPending(true);
  };
  struct Case {
    const char* name;
    bool full;
    std::function<void(MSignalGenerator&, MXMLItem&)> change;
    bool raced = false;  // the rebuild worker may publish during the load
  };
  const std::vector<Case> cases = {
      {"automation, rebuilt", true,
       [&](MSignalGenerator& g, MXMLItem&) {
         automate(g.Operations.Phase, 0.125);
         rebuild(g);
       }},
      {"automation, not rebuilt yet", true,
       [&](MSignalGenerator& g, MXMLItem&) {
         automate(g.StepDepth, 0.5);
         g.RecalculatePending = true;
       }},
      // The load would change nothing: the pending rebuild stays the
      // worker's, which may publish it meanwhile.
      {"a pending rebuild of unchanged values", false,
       [](MSignalGenerator& g, MXMLItem&) { g.RecalculatePending = true; }, true},
      {"an edit of the envelope", true,
       [](MSignalGenerator& g, MXMLItem&) {
         g.Envelope.GetPoint(1)->y = 0.75;
         g.Recalculate();
       }},
      {"a new custom period", true,
       [](MSignalGenerator& g, MXMLItem&) {
         g.GetCustomTable()[100] = 0.5f;
         g.Recalculate();
       }},
      {"another mode", true,
       [](MSignalGenerator& g, MXMLItem&) {
         g.Mode = MSignalGenerator::kModeHarmonics;
         g.Recalculate();
       }},
      {"another element", true,
       [](MSignalGenerator&, MXMLItem& e) { e.SetDoubleAttribute(MString("Smoothness"), 0.5); }},
      // A step past the step count is neither saved nor loaded: the load
      // would leave every setting as it is.
      {"a setting the element does not carry", false,
       [](MSignalGenerator& g, MXMLItem&) {
         g.Item[20] = 0.5f;
         g.Recalculate();
       }},
      // The kernel keeps the taps of the width it was last built for while
      // the half width stays: the table played was built with those.
      {"edits that came back, with older taps", false,
       [](MSignalGenerator& g, MXMLItem&) {
         for (double s : {0.9, 0.299, 0.3}) {
           g.Smoothness = s;
           g.Recalculate();
         }
       }},
      // Rebuilds of automation build in copies: the load's rebuild would
      // set the generator's own kernel.
      {"automation that came back after an edit", false,
       [&](MSignalGenerator& g, MXMLItem&) {
         g.Smoothness = 0.9;
         g.Recalculate();
         automate(g.Smoothness, 0.3);
         rebuild(g);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MSignalGeneratorShape shape;
    Customise(shape.generator);
    auto element = Saved(shape);
    StagedLoad(shape, *element);
    c.change(shape.generator, *element);
    // The same history without a record of the load: a copy.
    MSignalGeneratorShape full;
    full.generator = shape.generator;
    const bool published = Published(shape, [&] { StagedLoad(shape, *element); });
    if (!c.raced) {
      EXPECT_EQ(published, c.full);
    }
    full.Load(*element);
    // What either leaves pending is the rebuild worker's; done here.
    shape.generator.RebuildPending(true);
    full.generator.RebuildPending(true);
    ExpectLoadedAlike(shape, full);
  }
}

// A repeated load noted before the locks is checked again under them: a
// change or another load in between makes it a full load of its element.
TEST(MSignalGeneratorShape, ARepeatedLoadNotedBeforeTheLocksIsCheckedUnderThem) {
  MSignalGeneratorShape shape;
  Customise(shape.generator);
  auto first = Saved(shape);
  StagedLoad(shape, *first);
  shape.generator.ShapePosition = 2.5;
  shape.generator.Recalculate();
  auto second = Saved(shape);

  StagedLoad(shape, *first);
  shape.Stage(*first);  // nothing to build
  shape.Load(*second);  // another load published meanwhile
  shape.Load(*first);
  shape.Unstage();
  EXPECT_EQ(shape.generator.ShapePosition, 7.25);

  shape.Stage(*first);
  std::atomic_ref<double>(shape.generator.ShapePosition).store(3.0);
  shape.generator.RecalculatePending = true;
  shape.Load(*first);
  shape.Unstage();
  EXPECT_EQ(shape.generator.ShapePosition, 7.25);
  EXPECT_FALSE(shape.generator.RecalculatePending.load());

  MSignalGeneratorShape fresh;
  StagedLoad(fresh, *first);
  ExpectLoadedAlike(shape, fresh);
}

// A damaged element fails the load, staged or not, and changes nothing,
// the record of the last load included.
TEST(MSignalGeneratorShape, AFailedLoadLeavesTheShapeAndItsRecord) {
  MSignalGeneratorShape shape;
  Customise(shape.generator);
  auto element = Saved(shape);
  StagedLoad(shape, *element);
  MXMLItem broken{MString("shape")};
  broken.Assign(*element);
  broken.SetDoubleAttribute(MString("value"), 1.0);
  broken.GetOrAddSubItem(MString("CustomSample"))->value = MString("zz");
  shape.Stage(broken);
  EXPECT_THROW(shape.Load(broken), MException);
  shape.Unstage();
  EXPECT_THROW(shape.Load(broken), MException);
  EXPECT_EQ(shape.generator.ShapePosition, 7.25);
  EXPECT_FALSE(Published(shape, [&] { StagedLoad(shape, *element); }));
}

// The bytes a compact document writes for the element, below its root.
std::string Written(const MXMLItem& element) {
  MXMLItem root{MString("settings")};
  (new MXMLItem(&root, element.name))->Assign(element);
  MMemoryStream stream;
  root.Save(stream, true, MString("utf-8"));
  stream.Seek(0, MStream::kFromBeginning);
  const uint8_t* data = stream.GetCurrentData();
  return std::string(reinterpret_cast<const char*>(data), size_t(stream.GetSize()));
}

std::unique_ptr<MXMLItem> SavedWritten(MSignalGeneratorShape& shape) {
  auto element = std::make_unique<MXMLItem>(MString("shape"));
  shape.SaveWritten(*element);
  return element;
}

// Customised, in the harmonics mode or the Normal one.
void CustomiseInMode(MSignalGeneratorShape& shape, bool harmonics) {
  Customise(shape.generator);
  if (harmonics) {
    shape.generator.Mode = MSignalGenerator::kModeHarmonics;
    shape.generator.Recalculate();
  }
}

// A written-only save of an unchanged shape writes the form of its last
// one, byte for byte what a fresh save writes; an element that is not
// empty is saved into as before.
TEST(MSignalGeneratorShape, AnUnchangedShapeIsWrittenAsAFreshSaveWouldWriteIt) {
  for (const bool harmonics : {false, true}) {
    SCOPED_TRACE(harmonics ? "harmonics" : "normal");
    MSignalGeneratorShape shape;
    CustomiseInMode(shape, harmonics);
    const std::string fresh = Written(*Saved(shape));
    auto first = SavedWritten(shape);
    EXPECT_EQ(first->GetWrittenForm(), nullptr);
    EXPECT_TRUE(Written(*first) == fresh);
    for (int i = 0; i < 2; ++i) {
      auto again = SavedWritten(shape);
      EXPECT_NE(again->GetWrittenForm(), nullptr);
      EXPECT_TRUE(Written(*again) == fresh);
    }

    MXMLItem filled{MString("shape")};
    filled.SetAttribute(MString("Extra"), MString("1"));
    MXMLItem expected{MString("shape")};
    expected.Assign(filled);
    shape.SaveWritten(filled);
    shape.generator.Save(expected);
    EXPECT_EQ(filled.GetWrittenForm(), nullptr);
    EXPECT_TRUE(filled.IsSameAs(expected));
  }
}

// An element a written-only save put in place, handed to a load unread
// (its form only), loads as the element it stands for would: read when the
// shape changed or loaded another element since it loaded that form, and a
// load that publishes nothing when the shape is as that load left it.
TEST(MSignalGeneratorShape, AnElementWrittenBeforeLoadsAsItsTreeWould) {
  struct Case {
    const char* name;
    bool published;  // by the second load of the form
    std::function<void(MSignalGeneratorShape&)> change;
  };
  const std::vector<Case> cases = {
      {"nothing", false, [](MSignalGeneratorShape&) {}},
      {"an edit", true,
       [](MSignalGeneratorShape& s) {
         s.generator.Smoothness = 0.7;
         s.generator.Recalculate();
       }},
      {"automation not rebuilt yet", true,
       [](MSignalGeneratorShape& s) {
         std::atomic_ref<double>(s.generator.StepDepth).store(0.5);
         s.generator.RecalculatePending = true;
       }},
      {"a load of another element", true,
       [](MSignalGeneratorShape& s) {
         MSignalGeneratorShape other;
         other.generator.ShapePosition = 2.5;
         other.generator.Recalculate();
         StagedLoad(s, *Saved(other));
       }},
  };
  for (const Case& c : cases)
    for (const bool staged : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (staged ? ", staged" : ""));
      MSignalGeneratorShape shape;
      Customise(shape.generator);
      SavedWritten(shape);
      const auto form = SavedWritten(shape)->ShareWrittenForm();
      ASSERT_NE(form, nullptr);
      MXMLItem tree{MString("shape")};
      tree.SetWrittenForm(form);
      tree.ReadWrittenForm();
      auto unread = [&] {
        auto item = std::make_unique<MXMLItem>(MString("shape"));
        item->SetWrittenForm(form);
        return item;
      };
      auto load = [&](MSignalGeneratorShape& s, MXMLItem& e) {
        if (staged) {
          StagedLoad(s, e);
        } else {
          s.Load(e);
        }
      };
      // A shape the first load changes: the form must be read.
      MSignalGeneratorShape other;
      auto first = unread();
      load(other, *first);
      MSignalGeneratorShape full;
      full.Load(tree);
      ExpectLoadedAlike(other, full);

      auto element = unread();
      load(shape, *element);
      c.change(shape);
      MSignalGeneratorShape expected;
      expected.generator = shape.generator;
      expected.Load(tree);
      auto again = unread();
      EXPECT_EQ(Published(shape, [&] { load(shape, *again); }), c.published);
      shape.generator.RebuildPending(true);
      expected.generator.RebuildPending(true);
      ExpectLoadedAlike(shape, expected);
    }
}

// Every change to what a save writes shows in the next written-only save,
// which then writes what a fresh save writes; a change still pending is
// saved afresh.
TEST(MSignalGeneratorShape, EveryChangeShowsInTheNextWrittenSave) {
  struct Case {
    const char* name;
    bool harmonics;
    std::function<void(MSignalGenerator&)> change;
  };
  auto rebuilt = [](std::function<void(MSignalGenerator&)> f) {
    return [f](MSignalGenerator& g) {
      f(g);
      g.Recalculate();
    };
  };
  const std::vector<Case> cases = {
      // The last digit a save writes.
      {"shape position by a trifle", false, rebuilt([](MSignalGenerator& g) { g.ShapePosition += 1e-10; })},
      {"smoothness", false, rebuilt([](MSignalGenerator& g) { g.Smoothness = 0.5; })},
      {"envelope depth", false, rebuilt([](MSignalGenerator& g) { g.EnvelopeDepth = 0.1; })},
      {"an envelope point", false, rebuilt([](MSignalGenerator& g) { g.Envelope.GetPoint(1)->y = 0.75; })},
      {"an envelope point's flags", false,
       rebuilt([](MSignalGenerator& g) { g.Envelope.GetPoint(1)->Flags ^= MEnvelope::Point::kLockSides; })},
      {"the envelope's drawing mode", false, rebuilt([](MSignalGenerator& g) { g.Envelope.DrawingMode = 1; })},
      {"the step count", false, rebuilt([](MSignalGenerator& g) { g.StepItemCount = 5; })},
      {"a step", false, rebuilt([](MSignalGenerator& g) { g.Item[2] = -0.25f; })},
      {"a step type", false, rebuilt([](MSignalGenerator& g) { g.Types[1] = 1; })},
      {"the step base", false, rebuilt([](MSignalGenerator& g) { g.StepBaseLowest = g.StepBaseLowest != 0 ? 0 : 1; })},
      {"step depth", false, rebuilt([](MSignalGenerator& g) { g.StepDepth = 0.75; })},
      {"a custom period value", false, rebuilt([](MSignalGenerator& g) { g.GetCustomTable()[100] = 0.5f; })},
      {"the custom layer off", false, rebuilt([](MSignalGenerator& g) { g.CustomSampleEnabled = 0; })},
      {"custom depth", false, rebuilt([](MSignalGenerator& g) { g.Depth = 0.6; })},
      {"phase", false, rebuilt([](MSignalGenerator& g) { g.Operations.Phase = 0.125; })},
      {"an added harmonic", false, rebuilt([](MSignalGenerator& g) { g.Operations.Harmonic[6] = 0.5; })},
      {"a harmonic's phase", false, rebuilt([](MSignalGenerator& g) { g.Operations.HarmonicPhase[0] = 0.25; })},
      {"the transform on", false, rebuilt([](MSignalGenerator& g) { g.Operations.TransformEnable = 1; })},
      {"a transform point", false, rebuilt([](MSignalGenerator& g) { g.Operations.Transform.GetPoint(0)->y = 0.125; })},
      {"the mode", false, rebuilt([](MSignalGenerator& g) { g.Mode = MSignalGenerator::kModeHarmonics; })},
      {"the preset index", false, [](MSignalGenerator& g) { g.GetPresetManager().SetCurrentPreset(3); }},
      {"automation not rebuilt yet", false,
       [](MSignalGenerator& g) {
         std::atomic_ref<double>(g.StepDepth).store(0.5);
         g.RecalculatePending = true;
       }},
      {"a harmonic's magnitude", true, rebuilt([](MSignalGenerator& g) { g.Harmonics.Magnitudes[3] = 0.5f; })},
      {"a harmonic's phase value", true, rebuilt([](MSignalGenerator& g) { g.Harmonics.Phases[2] = 0.25f; })},
      {"the harmonic count", true, rebuilt([](MSignalGenerator& g) { g.Harmonics.Count = 12; })},
      {"the seed", true, rebuilt([](MSignalGenerator& g) { g.Harmonics.Seed += 1; })},
      {"the sample file", true, rebuilt([](MSignalGenerator& g) { g.Harmonics.SampleFilePath = MString("a.wav"); })},
      {"a post-process", true, rebuilt([](MSignalGenerator& g) { g.Harmonics.PostProcessNoise = 0.25; })},
      {"the mode back", true, rebuilt([](MSignalGenerator& g) { g.Mode = MSignalGenerator::kModeNormal; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MSignalGeneratorShape shape;
    Customise(shape.generator);
    if (c.harmonics) {
      shape.generator.Mode = MSignalGenerator::kModeHarmonics;
      shape.generator.Recalculate();
    }
    SavedWritten(shape);
    const std::string before = Written(*SavedWritten(shape));
    c.change(shape.generator);
    const std::string after = Written(*SavedWritten(shape));
    EXPECT_TRUE(after != before);
    EXPECT_TRUE(after == Written(*Saved(shape)));
    EXPECT_TRUE(Written(*SavedWritten(shape)) == after);
  }
}

// The harmonics' lists are read, played and saved in the harmonics mode
// only: changed in the Normal mode they stay as they are through a load of
// a Normal element, and a save writes as it would without them; changed in
// the harmonics mode the load reads them back.
TEST(MSignalGeneratorShape, TheHarmonicsListsCountOnlyInTheirMode) {
  for (const bool harmonics : {false, true}) {
    SCOPED_TRACE(harmonics ? "harmonics" : "normal");
    MSignalGeneratorShape shape;
    CustomiseInMode(shape, harmonics);
    auto element = Saved(shape);
    StagedLoad(shape, *element);
    SavedWritten(shape);
    const float magnitude = shape.generator.Harmonics.Magnitudes[3];
    std::atomic_ref<float>(shape.generator.Harmonics.Magnitudes[3]).store(0.5f);
    std::atomic_ref<float>(shape.generator.Harmonics.Phases[2]).store(0.25f);
    shape.generator.Recalculate();
    EXPECT_TRUE(Written(*SavedWritten(shape)) == Written(*Saved(shape)));

    MSignalGeneratorShape full;
    full.generator = shape.generator;
    EXPECT_EQ(Published(shape, [&] { StagedLoad(shape, *element); }), harmonics);
    full.Load(*element);
    shape.generator.RebuildPending(true);
    full.generator.RebuildPending(true);
    ExpectLoadedAlike(shape, full);
    EXPECT_EQ(shape.generator.Harmonics.Magnitudes[3], harmonics ? magnitude : 0.5f);
    EXPECT_EQ(shape.generator.Harmonics.Phases[2], harmonics ? 0.0f : 0.25f);
    EXPECT_EQ(full.generator.Harmonics.Magnitudes[3], shape.generator.Harmonics.Magnitudes[3]);
    EXPECT_EQ(full.generator.Harmonics.Phases[2], shape.generator.Harmonics.Phases[2]);
  }
}

}  // namespace
