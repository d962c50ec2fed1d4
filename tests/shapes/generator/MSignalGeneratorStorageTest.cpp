/*
 * Checks how a signal generator is written to an XML element and read back, both directly and
 * through its preset manager. Most tests save or hand-build an element, load it into another
 * generator, and compare settings, attributes or the finished wave table. Normal and Harmonics
 * mode store different blocks, and near-zero values are left out, so an absent attribute has a
 * meaning of its own on loading. Load rebuilds the wave table itself, whereas a generator edited
 * through its fields needs Recalculate before its table can be compared.
 */
#include "foundation/ExpectMException.h"
#include "presets/PresetTestTools.h"
#include "shapes/generator/MSignalGenerator.h"
#include "streams/MMemoryStream.h"
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using vellisant::test::ToUtf8;
// Samples in one period, and also the number of floats that a custom sample block has to supply.
constexpr int N = 8192;

std::string Attribute(MXMLItem& item, const char* name) {
  return item.HasAttribute(MString(name)) ? ToUtf8(item.GetAttribute()) : "<none>";
}

// Works through the same find-then-get pair as Attribute; a null result means the block is absent,
// so callers that dereference it rely on the block being there.
MXMLItem* Child(MXMLItem& item, const char* name) {
  return item.HasSubItem(MString(name)) ? item.GetSubItem() : nullptr;
}

// Through the document's text, as presets and states travel.
void ThroughText(MXMLItem& element, MXMLItem& back) {
  MMemoryStream stream;
  element.Save(stream, true, MString("utf-8"));
  // Save leaves the stream at its end, so it has to be rewound before it can be read.
  stream.Seek(0, MStream::kFromBeginning);
  ASSERT_TRUE(back.Load(stream));
}

// The loop includes index 8192, so the table is read as holding one more entry than the period.
// Equality is exact, since both tables are built by the same arithmetic from the same settings.
void ExpectSameTable(const MSignalGenerator& a, const MSignalGenerator& b) {
  for (int n = 0; n <= N; ++n) ASSERT_EQ(a.GetWaveTable()[n], b.GetWaveTable()[n]) << n;
}

TEST(MSignalGeneratorStorage, NormalModeRoundTrip) {
  MSignalGenerator a;
  a.ShapePosition = 6.75;
  a.Smoothness = 0.125;
  a.EnvelopeDepth = 0.4;
  a.Envelope.GetPoint(1)->y = 0.6;
  a.StepItemCount = 5;
  a.StepDepth = 0.3;
  a.StepBaseLowest = 0;
  for (int k = 0; k < 5; ++k) {
    // Gives -0.5, -0.25, 0, 0.25 and 0.5, which floats hold exactly, so the text form cannot round
    // them.
    a.Item[k] = 0.25f * float(k) - 0.5f;
    // Gives types 0, 7, 14, 21 and 28; the leading 0 also exercises the rule that a zero type is
    // not written.
    a.Types[k] = int8_t(k * 7);
  }
  for (int n = 0; n < N; ++n) a.GetCustomTable()[n] = float(std::sin(n * 0.01));
  a.CustomSampleEnabled = 1;
  a.Depth = 0.2;
  a.Operations.Phase = 0.1;
  a.Operations.Skew = -0.3;
  a.Operations.FullSkew = 0.2;
  a.Operations.Halve = 0.4;
  a.Operations.Harmonic[3] = 0.5;
  a.Operations.HarmonicPhase[3] = 0.25;
  a.Operations.TransformEnable = 1;
  a.Operations.Transform.GetPoint(1)->y = 0.9;
  a.Operations.AmplitudeTransformEnable = 1;
  a.GetPresetManager().SetCurrentPreset(4);
  // The fields were set directly, so a's table has to be rebuilt before it can be compared with
  // the one b builds on loading.
  a.Recalculate();

  MXMLItem element{MString("shape")};
  EXPECT_TRUE(a.Save(element));
  EXPECT_EQ(Attribute(element, "Mode"), "Normal");
  EXPECT_EQ(Attribute(element, "CurrentPresetIndex"), "4");
  ASSERT_NE(Child(element, "Step"), nullptr);
  EXPECT_EQ(Attribute(*Child(element, "Step"), "StepBaseLowest"), "0");
  // Type 0 is stored by leaving its attribute out, while type 7 of the next step is written.
  EXPECT_EQ(Attribute(*Child(element, "Step"), "Types0"), "<none>");
  EXPECT_EQ(Attribute(*Child(element, "Step"), "Types1"), "7");
  EXPECT_EQ(Child(element, "Harmonics"), nullptr);

  MXMLItem text{MString()};
  ThroughText(element, text);
  MSignalGenerator b;
  b.Load(text);
  EXPECT_EQ(b.ShapePosition, 6.75);
  EXPECT_EQ(b.Smoothness, 0.125);
  EXPECT_EQ(b.EnvelopeDepth, 0.4);
  EXPECT_EQ(b.Envelope.GetPoint(1)->y, 0.6);
  EXPECT_EQ(b.StepItemCount, 5);
  EXPECT_EQ(b.StepDepth, 0.3);
  EXPECT_EQ(b.StepBaseLowest, 0);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(b.Item[k], a.Item[k]);
    EXPECT_EQ(b.Types[k], a.Types[k]);
  }
  EXPECT_EQ(b.CustomSampleEnabled, 1);
  EXPECT_EQ(b.Depth, 0.2);
  // A byte comparison shows that the binary block carries each float through unchanged.
  EXPECT_EQ(std::memcmp(b.GetCustomTable(), a.GetCustomTable(), sizeof(float) * N), 0);
  EXPECT_EQ(b.Operations.HarmonicPhase[3], 0.25);
  EXPECT_EQ(b.Operations.Transform.GetPoint(1)->y, 0.9);
  EXPECT_EQ(b.Operations.AmplitudeTransformEnable, 1);
  EXPECT_EQ(b.GetPresetManager().GetCurrentPreset(), 4);
  ExpectSameTable(a, b);
}

// Harmonics mode writes its own block and none of the Normal ones. Loading such an element must
// therefore leave the receiver's Normal settings as they were, not reset them to zero.
TEST(MSignalGeneratorStorage, HarmonicsModeRoundTripKeepsNormalSettings) {
  MSignalGenerator a;
  a.Mode = MSignalGenerator::kModeHarmonics;
  a.Harmonics.Count = 12;
  for (int k = 0; k < 12; ++k) {
    a.Harmonics.Magnitudes[k] = 1.0f / float(k + 1);
    a.Harmonics.Phases[k] = 0.05f * float(k);
  }
  a.Harmonics.Harmonicity = -0.25;
  a.Harmonics.Slope = 0.75;
  a.Harmonics.Fullness = 0.1;
  a.Harmonics.FundamentalMinimum = 0.3;
  // The largest 64-bit value; a detour through a double or a signed integer would change it.
  a.Harmonics.Seed = 18446744073709551615ull;
  a.Harmonics.SampleRatio = 0.6;
  a.Harmonics.SamplePosition = 0.45;
  // The path contains a space to check that it survives the trip through XML text.
  a.Harmonics.SampleFilePath = MString("/tmp/a b/sample.wav");
  a.Harmonics.PostProcessClean = 0.2;
  a.Recalculate();

  MXMLItem element{MString("Signal")};
  a.Save(element);
  for (const char* absent : {"value", "Smoothness", "EnvelopeDepth"}) EXPECT_EQ(Attribute(element, absent), "<none>");
  for (const char* absent : {"Envelope", "Step", "CustomSample", "Operations"})
    EXPECT_EQ(Child(element, absent), nullptr) << absent;
  MXMLItem& h = *Child(element, "Harmonics");
  EXPECT_EQ(Attribute(h, "Seed"), "18446744073709551615");
  EXPECT_EQ(Attribute(h, "PostProcess.Sharpen"), "<none>");
  EXPECT_EQ(Attribute(h, "PostProcess.Clean"), "0.2");

  MXMLItem text{MString()};
  ThroughText(element, text);
  MSignalGenerator b;
  // Set before loading and different from anything in the element, so that a load touching Normal
  // settings would show.
  b.ShapePosition = 9.0;
  b.StepDepth = 0.7;
  b.Load(text);
  EXPECT_EQ(b.Mode, MSignalGenerator::kModeHarmonics);
  EXPECT_EQ(b.ShapePosition, 9.0);  // Normal settings stay
  EXPECT_EQ(b.StepDepth, 0.7);
  EXPECT_EQ(b.Harmonics.Count, 12);
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(b.Harmonics.Magnitudes[k], a.Harmonics.Magnitudes[k]);
    EXPECT_EQ(b.Harmonics.Phases[k], a.Harmonics.Phases[k]);
  }
  EXPECT_EQ(b.Harmonics.Seed, 18446744073709551615ull);
  EXPECT_EQ(b.Harmonics.Harmonicity, -0.25);
  EXPECT_EQ(b.Harmonics.FundamentalMinimum, 0.3);
  EXPECT_EQ(b.Harmonics.SamplePosition, 0.45);
  EXPECT_EQ(ToUtf8(b.Harmonics.SampleFilePath), "/tmp/a b/sample.wav");
  EXPECT_EQ(b.Harmonics.PostProcessClean, 0.2);
  // The tables can match although b's shape position differs, because Harmonics mode does not
  // build its table from it.
  ExpectSameTable(a, b);
}

TEST(MSignalGeneratorStorage, ModeNamesAndRootDefaults) {
  struct Case {
    const char* mode;
    int want;
  };
  for (const Case c : {Case{"harmonics", 1}, Case{"HARMONICS", 1}, Case{"Normal", 0}, Case{"bogus", 0}, Case{"", 0},
                       Case{nullptr, 0}}) {
    MXMLItem element{MString("x")};
    if (c.mode != nullptr) element.SetAttribute(MString("Mode"), MString(c.mode));
    MSignalGenerator g;
    // Starts in the opposite mode, so the test fails if Load leaves the mode alone. For a missing
    // or unknown name this shows that Normal is actively set.
    g.Mode = 1 - c.want;
    g.Load(element);
    EXPECT_EQ(g.Mode, c.want) << (c.mode ? c.mode : "(missing)");
  }
  struct Smooth {
    const char* text;
    double want;
  };
  // Smoothness is limited to 0 to 1: "2" becomes 1.0, "-0.5" becomes 0.0, and "nan" ends as 0.0
  // and does not spread into the table.
  for (const Smooth s : {Smooth{"2", 1.0}, Smooth{"-0.5", 0.0}, Smooth{"0.3", 0.3}, Smooth{"nan", 0.0}}) {
    MXMLItem element{MString("x")};
    element.SetAttribute(MString("Smoothness"), MString(s.text));
    MSignalGenerator g;
    g.EnvelopeDepth = 0.7;
    g.Load(element);
    EXPECT_EQ(g.Smoothness, s.want) << s.text;
    EXPECT_EQ(g.EnvelopeDepth, 0.0);  // missing reads as 0
  }
}

TEST(MSignalGeneratorStorage, ZeroAndFlagRules) {
  MSignalGenerator g;
  MXMLItem element{MString("x")};
  MXMLItem* operations = element.GetOrAddSubItem(MString("Operations"));
  // Saving into an element that already has content must remove attributes whose setting is now
  // zero, or the old 0.5 would come back on the next load.
  operations->SetAttribute(MString("Skew"), MString("0.5"));  // stale
  // The cut-off for counting as zero lies between these two values: 1e-60 is dropped and 1e-40 is
  // still written.
  g.Operations.Phase = 1e-60;
  g.Operations.FullSkew = 1e-40;
  g.Save(element);
  EXPECT_EQ(Attribute(*operations, "Phase"), "<none>");
  EXPECT_EQ(Attribute(*operations, "Skew"), "<none>");
  EXPECT_EQ(Attribute(*operations, "FullSkew"), "1e-40");
  EXPECT_EQ(Attribute(*operations, "TransformEnable"), "<none>");
  // This flag is on by default and is written when off, the reverse of TransformEnable, so its
  // absence has to mean on.
  EXPECT_EQ(Attribute(*Child(element, "Step"), "StepBaseLowest"), "<none>");
  g.Operations.TransformEnable = 1;
  g.Save(element);
  EXPECT_EQ(Attribute(*operations, "TransformEnable"), "1");

  // Without "StepBaseLowest" the flag loads on; with "0" off.
  MSignalGenerator h;
  // Starts off so that the switch to on by the missing attribute can be seen.
  h.StepBaseLowest = 0;
  h.Load(element);
  EXPECT_EQ(h.StepBaseLowest, 1);
  Child(element, "Step")->SetAttribute(MString("StepBaseLowest"), MString("0"));
  h.Load(element);
  EXPECT_EQ(h.StepBaseLowest, 0);
}

// The added harmonics are stored as "Harmonic<n>" and "HarmonicPhase<n>",
// n the multiple of the frequency, 2 to 8.
TEST(MSignalGeneratorStorage, AddedHarmonicsAreNamedByTheirMultiple) {
  MSignalGenerator g;
  // The array index is the multiple minus 2: index 0 is stored as "Harmonic2" and index 6 as
  // "HarmonicPhase8".
  g.Operations.Harmonic[0] = 0.5;
  g.Operations.HarmonicPhase[6] = 0.25;
  MXMLItem element{MString("x")};
  g.Save(element);
  MXMLItem& operations = *Child(element, "Operations");
  EXPECT_EQ(Attribute(operations, "Harmonic2"), "0.5");
  EXPECT_EQ(Attribute(operations, "HarmonicPhase8"), "0.25");
  // Index 6 has a phase but no level, and each of the two is written or left out separately.
  EXPECT_EQ(Attribute(operations, "Harmonic8"), "<none>");

  // The same offset applies on reading: "Harmonic5" lands in index 3 and "HarmonicPhase3" in index
  // 1.
  operations.SetAttribute(MString("Harmonic5"), MString("0.75"));
  operations.SetAttribute(MString("HarmonicPhase3"), MString("0.125"));
  MSignalGenerator h;
  h.Load(element);
  EXPECT_EQ(h.Operations.Harmonic[0], 0.5);
  EXPECT_EQ(h.Operations.Harmonic[3], 0.75);
  EXPECT_EQ(h.Operations.HarmonicPhase[1], 0.125);
  EXPECT_EQ(h.Operations.HarmonicPhase[6], 0.25);
}

TEST(MSignalGeneratorStorage, OnlyTheCurrentStepsAreWrittenAndRead) {
  MSignalGenerator g;
  // A new generator has 8 steps, so index 3 lies inside the written range and the item at index 8
  // lies just outside it.
  g.Types[3] = 2;
  MXMLItem element{MString("x")};
  g.Save(element);
  MXMLItem& step = *Child(element, "Step");
  EXPECT_EQ(Attribute(step, "Item7"), "-1.000000");
  EXPECT_EQ(Attribute(step, "Item8"), "<none>");
  EXPECT_EQ(Attribute(step, "Types3"), "2");
  // Eleven in total. The base flag is on and the other seven types are zero, so neither adds an
  // attribute.
  EXPECT_EQ(step.GetAttributeCount(), 2 + 8 + 1);  // count, depth, items, one type

  MSignalGenerator h;
  // Both entries lie beyond the 8 stored steps, so Load has to leave them alone.
  h.Item[8] = 0.125f;
  h.Types[20] = 5;
  h.Load(element);
  EXPECT_EQ(h.Item[8], 0.125f);
  EXPECT_EQ(h.Types[20], 5);
  EXPECT_EQ(h.Types[3], 2);
}

TEST(MSignalGeneratorStorage, HostileCountsAreLimitedToTheArrays) {
  struct Case {
    const char* count;
    int steps, harmonics;
  };
  // Steps are limited to 0 to 32 and harmonics to 0 to 256. The third count does not fit in 32
  // bits and must still end at the upper limit, not wrap to some other number.
  for (const Case c : {Case{"1000", 32, 256}, Case{"-7", 0, 0}, Case{"99999999999", 32, 256}}) {
    MXMLItem element{MString("x")};
    MXMLItem* step = element.GetOrAddSubItem(MString("Step"));
    step->SetAttribute(MString("StepItemCount"), MString(c.count));
    step->SetAttribute(MString("Item31"), MString("0.5"));
    // 200 is beyond what the int8_t type field can hold; the load has to get through it without
    // failing.
    step->SetAttribute(MString("Types31"), MString("200"));
    MSignalGenerator g;
    g.Load(element);
    EXPECT_EQ(g.StepItemCount, c.steps) << c.count;
    // Index 31 is the last array element, which shows that the limit keeps all 32 steps readable.
    // With a count of 0 no item is read.
    if (c.steps == 32) {
      EXPECT_EQ(g.Item[31], 0.5f);
    }

    MXMLItem harmonic{MString("x")};
    harmonic.SetAttribute(MString("Mode"), MString("Harmonics"));
    harmonic.GetOrAddSubItem(MString("Harmonics"))->SetAttribute(MString("Count"), MString(c.count));
    MSignalGenerator h;
    h.Load(harmonic);  // the older lists, all missing: zeros
    EXPECT_EQ(h.Harmonics.Count, c.harmonics) << c.count;
    for (int n = 0; n <= N; n += 512) EXPECT_EQ(h.GetWaveTable()[n], 0.0f);
  }
}

TEST(MSignalGeneratorStorage, OperationsAndCustomSampleWhenMissing) {
  MSignalGenerator g;
  g.Operations.Phase = 0.3;
  g.Operations.TransformEnable = 1;
  g.Operations.Transform.GetPoint(1)->y = 0.5;
  g.CustomSampleEnabled = 1;
  g.Depth = 0.8;
  MXMLItem element{MString("x")};
  g.Load(element);
  EXPECT_EQ(g.Operations.Phase, 0.0);
  EXPECT_EQ(g.Operations.TransformEnable, 0);
  // With no "Operations" block the numbers and flags return to zero, but the envelope points are
  // not reset with them.
  EXPECT_EQ(g.Operations.Transform.GetPoint(1)->y, 0.5);  // the envelopes stay
  EXPECT_EQ(g.CustomSampleEnabled, 0);
  EXPECT_EQ(g.Depth, 0.0);

  // A custom sample switched off since the element was last saved leaves
  // no block behind that would switch it on again.
  MSignalGenerator custom;
  custom.CustomSampleEnabled = 1;
  custom.Save(element);
  ASSERT_NE(Child(element, "CustomSample"), nullptr);
  // The same element is saved to twice, so the second save has to remove the block that the first
  // one made.
  custom.CustomSampleEnabled = 0;
  custom.Save(element);
  EXPECT_EQ(Child(element, "CustomSample"), nullptr);
}

// A load rebuilds once, at its end, and leaves the settings as a rebuild
// after reading the shape position leaves them: the position clamped, and
// the custom depth cleared while the layer was off, so a block without a
// depth of its own loads none.
TEST(MSignalGeneratorStorage, TheShapePositionLoadsAsARebuildLeavesIt) {
  MSignalGenerator g;
  g.CustomSampleEnabled = 0;
  g.Depth = 0.5;  // a value no rebuild has seen yet
  MXMLItem element{MString("x")};
  // 20.0 lies above the last shape position, 15, and has to be limited on loading.
  element.SetDoubleAttribute(MString("value"), 20.0);
  MXMLItem* custom = element.GetOrAddSubItem(MString("CustomSample"));
  std::vector<float> period(N, 0.25f);
  custom->WriteHexValue(reinterpret_cast<const uint8_t*>(period.data()), 4 * N, true);
  g.Load(element);
  EXPECT_EQ(g.ShapePosition, 15.0);
  // At the top position the fraction stays at 1.0 and does not wrap to 0.
  EXPECT_EQ(g.ShapeFraction, 1.0);
  // The presence of the block is enough to switch the layer on, as nothing else in the element
  // asks for it.
  EXPECT_EQ(g.CustomSampleEnabled, 1);
  EXPECT_EQ(g.Depth, 0.0);

  // A generator without the earlier Depth of 0.5 must build the same table, so nothing left from
  // before the load may reach the result.
  MSignalGenerator fresh;
  fresh.Load(element);
  ExpectSameTable(g, fresh);
}

TEST(MSignalGeneratorStorage, BinaryBlocksMustHoldEnough) {
  std::vector<float> values(N + 100);
  for (size_t i = 0; i < values.size(); ++i) values[i] = float(i) * 1e-4f;
  // Builds an element whose custom sample holds the given number of floats, at 4 bytes each. The
  // count must not exceed the 8292 values available.
  auto element = [&values](int floats) {
    auto e = std::make_unique<MXMLItem>(MString("x"));
    MXMLItem* custom = e->GetOrAddSubItem(MString("CustomSample"));
    custom->WriteHexValue(reinterpret_cast<const uint8_t*>(values.data()), 4 * floats, true);
    return e;
  };
  MSignalGenerator g;
  g.Load(*element(N + 100));  // a longer block loads its first 8192 values
  EXPECT_EQ(g.GetCustomTable()[8191], values[8191]);
  EXPECT_EQ(g.CustomSampleEnabled, 1);

  MSignalGenerator shortBlock;
  const float before = shortBlock.GetCustomTable()[0];
  // One float too few is refused, and the check below shows that the table was not partly
  // overwritten first.
  EXPECT_MEXCEPTION(shortBlock.Load(*element(N - 1)), "Value doesn't have correct format.");
  EXPECT_EQ(shortBlock.GetCustomTable()[0], before);

  MXMLItem damaged{MString("x")};
  // Text placed here without WriteHexValue is not accepted as a block, and Load reports that by
  // throwing.
  damaged.GetOrAddSubItem(MString("CustomSample"))->value = MString("00FF00FF");
  EXPECT_THROW(MSignalGenerator().Load(damaged), MException);
}

TEST(MSignalGeneratorStorage, OlderHarmonicListsAndEmptyBlocks) {
  MXMLItem element{MString("x")};
  element.SetAttribute(MString("Mode"), MString("Harmonics"));
  MXMLItem* h = element.GetOrAddSubItem(MString("Harmonics"));
  // The count says 4 but the loop below writes 3 entries, which leaves index 3 missing on purpose.
  h->SetAttribute(MString("Count"), MString("4"));
  for (int k = 0; k < 3; ++k) {
    // Without a "Magnitudes" block, levels are read from X0, X1 and so on, and phases from Y0, Y1
    // and so on; here X holds 0.5, 0.6 and 0.7.
    h->SetAttribute(MString("X") + IntegerToString(k), DoubleToString(0.5 + 0.1 * k, 6));
    h->SetAttribute(MString("Y") + IntegerToString(k), DoubleToString(0.25, 6));
  }
  MSignalGenerator g;
  // A leftover value that the missing fourth entry must replace with zero.
  g.Harmonics.Magnitudes[3] = 0.9f;
  g.Load(element);
  EXPECT_EQ(g.Harmonics.Magnitudes[0], 0.5f);
  EXPECT_EQ(g.Harmonics.Magnitudes[2], 0.7f);
  EXPECT_EQ(g.Harmonics.Phases[1], 0.25f);
  EXPECT_EQ(g.Harmonics.Magnitudes[3], 0.0f);  // a missing entry

  // "Magnitudes" without "Phases" fails for a positive count.
  h->GetOrAddSubItem(MString("Magnitudes"))
      ->WriteHexValue(reinterpret_cast<const uint8_t*>(g.Harmonics.Magnitudes), 16, true);
  // The 16 bytes written are four floats, as many as Count asks for, so the missing "Phases" block
  // causes the failure. The older lists, still present, do not fill in for it.
  EXPECT_THROW(MSignalGenerator().Load(element), MException);

  MSignalGenerator none;
  none.Mode = MSignalGenerator::kModeHarmonics;
  // With a count of 0 there is no harmonic data to supply, so saving and loading must succeed
  // without failing on missing blocks.
  none.Harmonics.Count = 0;
  MXMLItem empty{MString("x")};
  none.Save(empty);
  MSignalGenerator back;
  back.Load(empty);
  EXPECT_EQ(back.Harmonics.Count, 0);
}

TEST(MSignalGeneratorStorage, ThePresetManagerLoadsThroughTheGenerator) {
  MSignalGenerator source;
  source.ShapePosition = 11.0;
  MXMLItem preset{MString("preset")};
  source.Save(preset);
  MSignalGenerator g;
  EXPECT_TRUE(g.GetPresetManager().LoadPreset(preset, nullptr));
  EXPECT_EQ(g.ShapePosition, 11.0);
  // Position 11 selects the rectangle, which is at 1.0 in the middle of its first half. The table
  // is already rebuilt here, with no call to Recalculate.
  EXPECT_EQ(g.GetWaveTable()[3000], 1.0f);
}

class SignalGeneratorPresetFileTest : public presettest::PresetFolderTest {};

TEST_F(SignalGeneratorPresetFileTest, ResavingTheCurrentPresetStoresTheShapeUnderItsName) {
  WriteText(FolderPath("MSignalGeneratorpresets.xml"),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><MSignalGeneratorpresets>"
            "<preset name=\"first\" value=\"2\"/><preset name=\"mine\" value=\"3\"/></MSignalGeneratorpresets>");
  MSignalGenerator edited;
  edited.ShapePosition = 11.0;
  // Choosing the current preset sets its index without loading it; otherwise the shape position of
  // 11.0 would be replaced before it is saved.
  edited.GetPresetManager().SetCurrentPreset(1);
  ASSERT_TRUE(edited.GetPresetManager().ResaveCurrentPreset(nullptr));

  MSignalGenerator fresh;
  ASSERT_TRUE(fresh.GetPresetManager().LoadPresetByIndex(nullptr, 1));
  EXPECT_EQ(fresh.ShapePosition, 11.0);
  // The neighbouring preset still loads its own value of 2, so resaving replaced one entry and
  // left the other.
  ASSERT_TRUE(fresh.GetPresetManager().LoadPresetByIndex(nullptr, 0));
  EXPECT_EQ(fresh.ShapePosition, 2.0);
  auto written = Load(FolderPath("MSignalGeneratorpresets.xml"));
  EXPECT_EQ(presettest::U8(written->GetSubItemAt(1)->GetAttributeOrDefault("name", "")), "mine");
}

}  // namespace
