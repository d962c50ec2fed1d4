// The host parameters' values in a state: every parameter a host set comes
// back from the state, also those the settings document leaves out, and
// states without them load as they always did.

#include "host/MHostParameterValues.h"
#include "host/MPluginStateDocument.h"
#include "host/shell/MQuorvaneAudioEffectPlugin.h"
#include "streams/MMemoryStream.h"
#include "streams/module/MModuleInstance.h"
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"
#include "support/StateChunks.h"
#include "support/TempHome.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Product = MQuorvaneAudioEffectPlugin;
using vellisant::test::ToUtf8;

// A product instance as a host adapter holds it: its fresh values taken
// before anything is set.
struct Instance {
  Instance() {
    plugin.reset(static_cast<Product*>(Product::CreateProductPluginObject()));
    // The tests do the deferred work themselves.
    plugin->GetUpdateThread().RequestStop();
    plugin->GetUpdateThread().WaitForEnd(MSynchronizer::kWaitForever);
    plugin->SetSampleRate(48000.0);
    plugin->SetBlockSize(256);
    plugin->SetChannels(2, 2);
    plugin->InitProcessing();
    values.TakeFresh(*plugin);
  }

  int32_t Index(const char* name) {
    const int32_t index = plugin->FindParameterByExactName(MString(name));
    EXPECT_GE(index, 0) << name;
    return index;
  }
  std::vector<double> Values() {
    std::vector<double> all(size_t(plugin->GetParameterCount()));
    for (size_t i = 0; i < all.size(); ++i) all[i] = plugin->GetParameter(int32_t(i));
    return all;
  }
  std::vector<unsigned char> Save(bool withValues = true) {
    MMemoryStream stream;
    SaveStateDocument(*plugin, stream, withValues ? &values : nullptr);
    std::vector<unsigned char> bytes(size_t(stream.GetSize()));
    stream.Seek(0, MStream::kFromBeginning);
    stream.Read(bytes.data(), int32_t(bytes.size()));
    return bytes;
  }
  // withValues false: the load of a reader that knows no host values.
  bool Load(const std::vector<unsigned char>& bytes, bool withValues = true) {
    MMemoryStream stream;
    stream.Write(bytes.data(), int32_t(bytes.size()));
    stream.Seek(0, MStream::kFromBeginning);
    return LoadStateDocument(*plugin, stream, withValues ? &values : nullptr);
  }
  // The preset step a block asks for after the load.
  int32_t PresetStepOfNextBlock() {
    plugin->PrepareForProcessingOnce(nullptr, nullptr, 64);
    return plugin->pendingPresetStep.exchange(0);
  }

  std::unique_ptr<Product> plugin;
  MHostParameterValues values;
};

class HostParameterValuesTest : public vellisant::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    MCreateModuleInstance();
    GetModuleInstance()->SetName("Vellisant");
  }
  void TearDown() override {
    DeleteModuleInstance();
    TempHome::TearDown();
  }
};

void SetRandomValues(Instance& instance, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int32_t i = 0; i < instance.plugin->GetParameterCount(); ++i)
    instance.plugin->SetParameter(i, unit(random), false);
}

// Within `tolerance`: a value the settings document holds keeps the twelve
// digits of its text (1e-9 of the normalised value at most).
void ExpectValues(Instance& instance, const std::vector<double>& expected, const char* what, double tolerance = 0.0) {
  ASSERT_EQ(size_t(instance.plugin->GetParameterCount()), expected.size());
  int32_t wrong = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const double value = instance.plugin->GetParameter(int32_t(i));
    if (std::fabs(value - expected[i]) <= tolerance) continue;
    if (++wrong <= 5)
      ADD_FAILURE() << what << ": " << ToUtf8(instance.plugin->GetParameterID(int32_t(i))) << " is " << value
                    << ", saved " << expected[i];
  }
  EXPECT_EQ(wrong, 0) << what;
}

// The state of `instance` with multiparameter 1 driving band 1's depth,
// loaded as a state written before the host values were.
void DriveDepthFromMultiParameter(Instance& instance) {
  std::string document = vellisant::test::InflateChunk(instance.Save(false));
  const std::string empty = "<MultiParameters/>";
  const auto at = document.rfind(empty);
  ASSERT_NE(at, std::string::npos);
  document.replace(at, empty.size(),
                   "<MultiParameters><MultiParameter0 Enabled=\"1\" Value=\"0.5\"><Parameter "
                   "ParameterName=\"Band 1 - Main parameters - Depth\" Value=\"0.3\" MaxValue=\"0.9\"/>"
                   "</MultiParameter0></MultiParameters>");
  ASSERT_TRUE(instance.Load(vellisant::test::DeflateChunk(document)));
}

}  // namespace

// A host's check of state restoration: save, set every parameter to a
// random value, load the state, and every parameter reads back exactly
// what it had when saved. Among them those the settings document leaves
// out: a band beyond the band count, a generator's harmonics in Normal
// mode, steps beyond the step count, a preset trigger, and a target that
// holds another value than its multiparameter gives it.
TEST_F(HostParameterValuesTest, EveryParameterComesBackAfterRandomValues) {
  Instance instance;
  DriveDepthFromMultiParameter(instance);
  const int32_t multi = instance.Index("MultiParameter 1");
  const int32_t depth = instance.Index("Band 1 - Main parameters - Depth");
  instance.plugin->SetParameter(multi, 0.123456789012345, false);
  const double driven = instance.plugin->GetParameter(depth);
  instance.plugin->SetParameter(multi, 0.987654321098765, false);
  ASSERT_NE(instance.plugin->GetParameter(depth), driven) << "the multiparameter drives the depth";
  instance.plugin->SetParameter(depth, 0.3, false);
  const struct {
    const char* name;
    double value;
  } set[] = {
      {"Band 5 - Main parameters - Depth", 0.2},
      {"Band 1 - Shape - Harmonics - Level 3", 0.8},
      {"Band 2 - Shape - Step sequencer - Value 20", 0.1},
      {"Preset trigger - next", 0.9},
  };
  for (const auto& s : set) instance.plugin->SetParameter(instance.Index(s.name), s.value, false);
  const std::vector<double> saved = instance.Values();
  const std::vector<unsigned char> state = instance.Save();

  for (unsigned seed : {5u, 7u}) {
    SetRandomValues(instance, seed);
    ASSERT_TRUE(instance.Load(state));
    ExpectValues(instance, saved, "after random values");
  }
  // And saved again, the state is the one loaded.
  EXPECT_EQ(vellisant::test::InflateChunk(instance.Save()), vellisant::test::InflateChunk(state));
}

// A value a host set for band 5 while there are 3 bands, and a preset
// trigger the host left high, are a new instance's after it loads the
// state; the trigger does not step a preset there.
TEST_F(HostParameterValuesTest, ANewInstanceGetsWhatTheHostSetBeyondTheBandCount) {
  Instance first;
  const int32_t band5 = first.Index("Band 5 - Advanced parameters - Jet");
  const int32_t trigger = first.Index("Preset trigger - next");
  first.plugin->SetParameter(band5, 0.875, false);
  first.plugin->SetParameter(trigger, 0.9, false);
  EXPECT_EQ(first.PresetStepOfNextBlock(), 1);
  const std::vector<unsigned char> state = first.Save();

  Instance second;
  ASSERT_NE(second.plugin->GetParameter(band5), 0.875);
  ASSERT_TRUE(second.Load(state));
  EXPECT_EQ(second.plugin->GetParameter(band5), 0.875);
  EXPECT_EQ(second.plugin->GetParameter(trigger), 0.9);
  EXPECT_EQ(second.PresetStepOfNextBlock(), 0);
  ExpectValues(second, first.Values(), "in the new instance", 1e-9);
}

// A state of before (no host values) loads exactly as it did: what the
// document leaves out stays as it is.
TEST_F(HostParameterValuesTest, AStateWithoutTheValuesLoadsAsBefore) {
  Instance saved;
  saved.plugin->SetParameter(saved.Index("Dry/wet"), 0.25, false);
  const std::vector<unsigned char> old = saved.Save(false);
  ASSERT_EQ(vellisant::test::InflateChunk(old).find("<HostValues"), std::string::npos);

  Instance reader, today;
  SetRandomValues(reader, 11);
  SetRandomValues(today, 11);
  ASSERT_TRUE(reader.Load(old));
  ASSERT_TRUE(today.Load(old, false));
  ExpectValues(reader, today.Values(), "an old state");
  EXPECT_EQ(reader.plugin->GetParameter(reader.Index("Dry/wet")), 0.25);
}

// A reader that knows no host values (the load of before) takes a state
// that has them as the state without them: the element is passed over.
TEST_F(HostParameterValuesTest, AReaderOfBeforePassesTheValuesOver) {
  Instance saved;
  saved.plugin->SetParameter(saved.Index("Band 6 - Main parameters - Rate"), 0.75, false);
  saved.plugin->SetParameter(saved.Index("Input gain"), 0.625, false);
  const std::vector<unsigned char> state = saved.Save();
  const std::string document = vellisant::test::InflateChunk(state);
  ASSERT_NE(document.find("<HostValues Count=\""), std::string::npos);

  Instance withElement, without;
  ASSERT_TRUE(withElement.Load(state, false));
  ASSERT_TRUE(without.Load(vellisant::test::DeflateChunk(vellisant::test::WithoutHostValues(document)), false));
  ExpectValues(withElement, without.Values(), "the element passed over");
  EXPECT_EQ(withElement.plugin->GetParameter(withElement.Index("Input gain")), 0.625);
}

// Values that are not this instance's (another parameter count) or not
// values at all are passed over; the rest of the list still counts.
TEST_F(HostParameterValuesTest, ValuesThatAreNotOursArePassedOver) {
  Instance saved;
  const int32_t jet = saved.Index("Band 4 - Advanced parameters - Jet");
  const int32_t rate = saved.Index("Band 6 - Main parameters - Rate");
  saved.plugin->SetParameter(jet, 0.75, false);
  const std::string document = vellisant::test::InflateChunk(saved.Save());
  const std::string count = std::to_string(saved.plugin->GetParameterCount());
  const std::string element = "<HostValues Count=\"" + count + "\" Values=\"" + std::to_string(jet) + ":0.75\"/>";
  ASSERT_NE(document.find(element), std::string::npos) << document.substr(document.size() - 200);
  const std::string jetText = std::to_string(jet) + ":0.75";
  const struct {
    const char* name;
    std::string values;
    std::string count;
    bool jetComesBack;
  } cases[] = {
      {"another count", jetText, std::to_string(saved.plugin->GetParameterCount() + 1), false},
      {"no count", jetText, "", false},
      {"an index beyond the parameters", count + ":0.5 " + jetText, count, true},
      {"a value above 1", std::to_string(rate) + ":1.5 " + jetText, count, true},
      {"not a pair", "x:y 12 " + jetText + " :0.5", count, true},
      {"not a number", std::to_string(rate) + ":nan " + jetText, count, true},
  };
  for (const auto& c : cases) {
    std::string changed = document;
    const std::string replacement =
        "<HostValues" + (c.count.empty() ? "" : " Count=\"" + c.count + "\"") + " Values=\"" + c.values + "\"/>";
    changed.replace(changed.find(element), element.size(), replacement);
    Instance reader;
    reader.plugin->SetParameter(rate, 0.25, false);
    reader.plugin->SetParameter(jet, 0.125, false);
    ASSERT_TRUE(reader.Load(vellisant::test::DeflateChunk(changed))) << c.name;
    EXPECT_EQ(reader.plugin->GetParameter(jet), c.jetComesBack ? 0.75 : 0.125) << c.name;
    // Not listed, or listed wrongly: the fresh value, or left as it was
    // when the values are not this instance's.
    EXPECT_EQ(reader.plugin->GetParameter(rate), c.jetComesBack ? reader.values.GetFresh()[size_t(rate)] : 0.25)
        << c.name;
  }
}
