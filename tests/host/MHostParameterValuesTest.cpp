// The host parameters' values in a state: every parameter a host set comes
// back from the state, the document's own values from the document and
// those it cannot hold exactly from beside it; states of before load as
// they were saved.

#include "host/HostStateInstance.h"
#include "plugin/MAudioPluginAutomationAdapter.h"
#include "plugin/MHostWriteScope.h"
#include "product/MQuorvaneAudioEffectPlugin.h"
#include "shapes/generator/MSignalGeneratorRebuilder.h"
#include "streams/MMemoryStream.h"
#include "streams/module/MModuleInstance.h"
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"
#include "support/StateChunks.h"
#include "support/TempHome.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using vellisant::test::ToUtf8;

using Instance = vellisant::test::HostStateInstance;

class HostParameterValuesTest : public vellisant::test::HostStateTest {};

void SetRandomValues(Instance& instance, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int32_t i = 0; i < instance.plugin->GetParameterCount(); ++i)
    instance.plugin->SetParameter(i, unit(random), false);
}

// What the twelve digits of a setting's text may move its normalised value.
constexpr double kDigits = 1e-9;

// Within `tolerance`; with `held`, a value the settings document holds
// within the twelve digits of its text and any other one exactly.
void ExpectValues(Instance& instance, const std::vector<double>& expected, const char* what, double tolerance = 0.0,
                  const std::vector<uint8_t>* held = nullptr) {
  ASSERT_EQ(size_t(instance.plugin->GetParameterCount()), expected.size());
  int32_t wrong = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const double value = instance.plugin->GetParameter(int32_t(i));
    const double allowed = held != nullptr ? ((*held)[i] != 0 ? kDigits : 0.0) : tolerance;
    if (std::fabs(value - expected[i]) <= allowed) continue;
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
  std::vector<uint8_t> held;
  instance.plugin->GetParametersHeldByDocument(held);

  for (unsigned seed : {5u, 7u}) {
    SetRandomValues(instance, seed);
    ASSERT_TRUE(instance.Load(state));
    ExpectValues(instance, saved, "after random values", 0.0, &held);
  }
  // And saved again, the state is the one loaded.
  const std::string again = vellisant::test::InflateChunk(instance.Save());
  const std::string first = vellisant::test::InflateChunk(state);
  size_t d = 0;
  while (d < again.size() && d < first.size() && again[d] == first[d]) ++d;
  EXPECT_EQ(again, first) << again.substr(d > 200 ? d - 200 : 0, 400) << "\n----\n"
                          << first.substr(d > 200 ? d - 200 : 0, 400);
}

// Random values everywhere, steps within the step count among them (the
// document writes those with six decimals): saved, moved elsewhere and
// loaded back, every value is what it was to the document's twelve digits,
// and the saves agree byte for byte.
TEST_F(HostParameterValuesTest, RandomStatesComeBackExactly) {
  Instance instance;
  SetRandomValues(instance, 7);
  const std::vector<unsigned char> first = instance.Save();
  const std::vector<double> saved = instance.Values();
  ASSERT_EQ(instance.Save(), first);
  SetRandomValues(instance, 8);
  const std::vector<unsigned char> second = instance.Save();
  ASSERT_NE(second, first);
  ASSERT_TRUE(instance.Load(first));
  ExpectValues(instance, saved, "the first state", kDigits);
  EXPECT_EQ(instance.Save(), first);
  ASSERT_TRUE(instance.Load(second));
  EXPECT_EQ(instance.Save(), second);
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
  ASSERT_NE(document.find("<HostValuesOutside Count=\""), std::string::npos);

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
  // Steps beyond the step count: the document holds none of them.
  const int32_t step20 = saved.Index("Band 1 - Shape - Step sequencer - Value 20");
  const int32_t step21 = saved.Index("Band 1 - Shape - Step sequencer - Value 21");
  const std::string document = vellisant::test::InflateChunk(saved.Save());
  const std::string count = std::to_string(saved.plugin->GetParameterCount());
  const auto at = document.find("<HostValuesOutside Count=\"" + count + "\"");
  ASSERT_NE(at, std::string::npos) << document.substr(document.size() - 200);
  const std::string element = document.substr(at, document.find("/>", at) + 2 - at);
  const std::string set20 = std::to_string(step20) + ":0.75";
  const struct {
    const char* name;
    std::string values;
    std::string count;
    bool comesBack;
  } cases[] = {
      {"another count", set20, std::to_string(saved.plugin->GetParameterCount() + 1), false},
      {"no count", set20, "", false},
      {"a run beyond the parameters", count + ":0.5,0.5 " + set20, count, true},
      {"a value above 1", std::to_string(step21) + ":1.5 " + set20, count, true},
      {"not a pair", "x:y 12 " + set20 + " :0.5", count, true},
      {"not a number", std::to_string(step21) + ":nan " + set20, count, true},
  };
  // And the same value as a float: "AABAPw==" is 0.75f.
  {
    std::string changed = document;
    changed.replace(changed.find(element), element.size(),
                    "<HostValuesOutside Count=\"" + count + "\" Floats=\"" + std::to_string(step20) + ":AABAPw==\"/>");
    Instance reader;
    reader.plugin->SetParameter(step21, 0.25, false);
    ASSERT_TRUE(reader.Load(vellisant::test::DeflateChunk(changed)));
    EXPECT_EQ(reader.plugin->GetParameter(step20), 0.75);
    EXPECT_EQ(reader.plugin->GetParameter(step21), 0.25);
  }
  for (const auto& c : cases) {
    std::string changed = document;
    // 0.75 as a float in base64 (00 00 40 3F), a run beyond the parameters
    // and one that is not base64: the first counts.
    const std::string floats = c.name == std::string("no count")
                                   ? ""
                                   : " Floats=\"" + count + ":AACAPw== x:AAA " + std::to_string(step21) + ":AAA\"";
    const std::string replacement = "<HostValuesOutside" + (c.count.empty() ? "" : " Count=\"" + c.count + "\"") +
                                    " Values=\"" + c.values + "\"" + floats + "/>";
    changed.replace(changed.find(element), element.size(), replacement);
    Instance reader;
    reader.plugin->SetParameter(step20, 0.125, false);
    reader.plugin->SetParameter(step21, 0.25, false);
    ASSERT_TRUE(reader.Load(vellisant::test::DeflateChunk(changed))) << c.name;
    EXPECT_EQ(reader.plugin->GetParameter(step20), c.comesBack ? 0.75 : 0.125) << c.name;
    // Not listed, or listed wrongly: left as it was.
    EXPECT_EQ(reader.plugin->GetParameter(step21), 0.25) << c.name;
  }
}

// Hosts save and load one state again and again: a repeated save writes
// the same bytes, each load of them gives back the values a host moved
// since, and an edit of the values beside the document still loads as
// edited, before and after the state it edits.
TEST_F(HostParameterValuesTest, AStateSavedAndLoadedAgainAndAgainKeepsItsValuesAndItsEdits) {
  Instance instance;
  const int32_t step20 = instance.Index("Band 1 - Shape - Step sequencer - Value 20");
  instance.plugin->SetParameter(step20, 0.75, false);
  const std::vector<unsigned char> state = instance.Save();
  ASSERT_EQ(instance.Save(), state);
  ASSERT_EQ(instance.Save(), state);
  const std::string document = vellisant::test::InflateChunk(state);
  const std::string count = std::to_string(instance.plugin->GetParameterCount());
  const auto at = document.find("<HostValuesOutside Count=\"" + count + "\"");
  ASSERT_NE(at, std::string::npos);
  std::string edited = document;
  edited.replace(at, document.find("/>", at) + 2 - at,
                 "<HostValuesOutside Count=\"" + count + "\" Values=\"" + std::to_string(step20) + ":0.5\"/>");
  const std::vector<unsigned char> edit = vellisant::test::DeflateChunk(edited);
  const struct {
    const std::vector<unsigned char>* bytes;
    double value;
  } loads[] = {{&state, 0.75}, {&state, 0.75}, {&state, 0.75}, {&edit, 0.5},
               {&edit, 0.5},   {&state, 0.75}, {&state, 0.75}};
  for (const auto& load : loads) {
    instance.plugin->SetParameter(step20, 0.125, false);
    ASSERT_TRUE(instance.Load(*load.bytes));
    EXPECT_EQ(instance.plugin->GetParameter(step20), load.value);
    if (load.bytes == &state) {
      EXPECT_EQ(instance.Save(), state);
    }
  }
}

// The state holds each value once: what the plug-in says its document
// holds is in the document (a changed value changes it), and the element
// beside it lists none of those, so an edit of the document is not undone.
TEST_F(HostParameterValuesTest, TheElementListsOnlyWhatTheDocumentCannotHold) {
  Instance instance;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round == 0 ? "defaults" : round == 1 ? "random values" : "a modulator and a multiparameter");
    if (round == 1) SetRandomValues(instance, 21);
    if (round == 2) {
      DriveDepthFromMultiParameter(instance);
      std::string document = vellisant::test::InflateChunk(instance.Save(false));
      const std::string empty = "<LFOs/>";
      document.replace(document.rfind(empty), empty.size(),
                       "<LFOs><LFO0 Enabled=\"1\" Frequency=\"3\"><Parameter ParameterName=\"Band 2 - Advanced "
                       "parameters - Delay\" Value=\"0.1\" MaxValue=\"0.7\"/></LFO0></LFOs>");
      ASSERT_TRUE(instance.Load(vellisant::test::DeflateChunk(document)));
    }
    const std::string document = vellisant::test::InflateChunk(instance.Save());
    std::vector<uint8_t> held;
    instance.plugin->GetParametersHeldByDocument(held);
    ASSERT_EQ(held.size(), size_t(instance.plugin->GetParameterCount()));
    int32_t wrong = 0;
    int32_t heldCount = 0;
    for (int32_t i = 0; i < int32_t(held.size()); ++i) {
      if (held[size_t(i)] == 0) continue;
      ++heldCount;
      const double value = instance.plugin->GetParameter(i);
      instance.plugin->SetParameter(i, value < 0.5 ? 1.0 : 0.0, false);
      const bool moved = instance.plugin->GetParameter(i) != value;
      const bool changes = vellisant::test::InflateChunk(instance.Save()) != document;
      instance.plugin->SetParameter(i, value, false);
      if (moved && !changes && ++wrong <= 5)
        ADD_FAILURE() << ToUtf8(instance.plugin->GetParameterID(i)) << " is said to be in the document";
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(held[size_t(instance.Index("Band 6 - Main parameters - Depth"))], 1) << "every band's settings";
    EXPECT_GT(heldCount, 0);
    // No listed index is one the document holds whole (those it holds to
    // its digits are listed to refine it): runs of doubles' texts in
    // Values, of floats' and doubles' bytes in base64 in Floats and
    // Doubles, of one base64 digit per value in Steps ("first/n:").
    const auto at = document.find("<HostValuesOutside ");
    ASSERT_NE(at, std::string::npos);
    const std::string element = document.substr(at, document.find("/>", at) - at);
    int32_t listed = 0;
    for (const char* attribute : {" Values=\"", " Floats=\"", " Doubles=\"", " Steps=\""}) {
      const auto from = element.find(attribute);
      if (from == std::string::npos) continue;
      const auto start = from + std::strlen(attribute);
      const std::string list = element.substr(start, element.find('"', start) - start);
      const char kind = attribute[1];
      for (size_t p = 0; p < list.size();) {
        size_t end = list.find(' ', p);
        if (end == std::string::npos) end = list.size();
        const size_t colon = list.find(':', p);
        int32_t index = 0;
        std::from_chars(list.data() + p, list.data() + colon, index);
        const std::string run = list.substr(colon + 1, end - colon - 1);
        const size_t padding = run.size() - std::min(run.size(), run.find_last_not_of('=') + 1);
        const size_t bytes = run.size() / 4 * 3 - padding;
        const size_t n = kind == 'F'   ? bytes / 4
                         : kind == 'D' ? bytes / 8
                         : kind == 'S' ? run.size()
                                       : size_t(std::count(run.begin(), run.end(), ',')) + 1;
        for (size_t k = 0; k < n; ++k, ++index, ++listed) EXPECT_NE(held[size_t(index)], 1) << "listed " << index;
        p = end + 1;
      }
    }
    EXPECT_EQ(listed, int32_t(held.size()) - int32_t(std::count(held.begin(), held.end(), uint8_t(1))))
        << "every value the document cannot hold";
  }
}

// A state as the release before wrote it (the document of the current
// configuration, and beside it every host parameter that differed from the
// writer's fresh instance, exactly) loads as it was saved.
TEST_F(HostParameterValuesTest, AStateOfTheReleaseBeforeLoadsAsSaved) {
  Instance saved;
  const struct {
    const char* name;
    double value;
  } set[] = {
      {"Band 5 - Advanced parameters - Jet", 0.8125},
      {"Band 1 - Shape - Harmonics - Level 3", 0.625},
      {"Band 2 - Shape - Step sequencer - Value 20", 0.1},
      {"Preset trigger - next", 0.9},
      {"Input gain", 0.123456789012345},
  };
  for (const auto& v : set) saved.plugin->SetParameter(saved.Index(v.name), v.value, false);
  const std::vector<double> values = saved.Values();
  std::string element = "<HostValues Count=\"" + std::to_string(values.size()) + "\" Values=\"";
  bool first = true;
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i] == saved.values.GetFresh()[i]) continue;
    char piece[32];
    element += (first ? "" : " ") + std::to_string(i) + ":" +
               std::string(piece, std::to_chars(piece, piece + sizeof piece, values[i]).ptr);
    first = false;
  }
  element += "\"/>";
  std::string document = vellisant::test::InflateChunk(saved.Save(false));
  ASSERT_EQ(document.find(" BandCount=\"3\""), document.find(" BandCount=\""));
  document.insert(document.rfind("</settings>"), element + "\n");

  Instance reader;
  SetRandomValues(reader, 13);
  ASSERT_TRUE(reader.Load(vellisant::test::DeflateChunk(document)));
  ExpectValues(reader, values, "a state of the release before", kDigits);
  for (const auto& v : set) {
    const int32_t index = reader.Index(v.name);
    EXPECT_NEAR(reader.plugin->GetParameter(index), values[size_t(index)], kDigits) << v.name;
  }
  EXPECT_EQ(reader.PresetStepOfNextBlock(), 0) << "the trigger fires no preset step";
}

namespace {

// A generator lock that holds the rebuild of one thread at its second
// take (where it publishes what it built) until released.
class GateLock final : public MSynchronizer {
 public:
  explicit GateLock(MSynchronizer& inner) : inner_(inner) {}
  int32_t Lock(int32_t timeout) override {
    if (std::this_thread::get_id() == gated_) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (++takes_ == 2) {
        reached_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(30), [&] { return open_; });
        if (refuse_) return 1;
      }
    }
    return inner_.Lock(timeout);
  }
  // The held take then fails, as a try on a busy lock does.
  void Refuse() { refuse_ = true; }
  void Unlock() override { inner_.Unlock(); }
  void Gate(std::thread::id id) { gated_ = id; }
  bool WaitReached() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return reached_; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  MSynchronizer& inner_;
  std::thread::id gated_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int32_t takes_ = 0;
  bool reached_ = false;
  bool open_ = false;
  bool refuse_ = false;
};

}  // namespace

// An analysis of a generator's harmonics settings that started before a
// host wrote levels, or before a state's load set them, publishes none of
// its levels over theirs.
TEST_F(HostParameterValuesTest, AnAnalysisUnderWayLeavesTheLevelsAHostOrALoadSet) {
  for (const bool byLoad : {false, true}) {
#if defined(__SANITIZE_THREAD__)
    // The load re-prepares the bands, which puts the generator's own lock
    // back in place of the test's gate while the worker reads it: a race of
    // the gate's swap, not of the plug-in, which writes the lock only when
    // it changes.
    if (byLoad) continue;
#endif
    SCOPED_TRACE(byLoad ? "a state's load" : "a host's write");
    Instance instance;
    const int32_t harmonicity = instance.Index("Band 1 - Shape - Generator - Harmonicity");
    const int32_t level = instance.Index("Band 1 - Shape - Harmonics - Level 3");
    const int32_t phase = instance.Index("Band 1 - Shape - Harmonics - Phase 2");
    MSignalGenerator* generator = instance.HarmonicsGenerator(harmonicity);
    ASSERT_NE(generator, nullptr);
    MSignalGenerator& g = *generator;
    // The levels the host restores, and a state that holds them.
    instance.plugin->SetParameter(level, 0.0, false);
    instance.plugin->SetParameter(phase, 0.0, false);
    const std::vector<unsigned char> state = instance.Save();

    // A new analysis is asked for (the settings changed) and taken up by a
    // rebuild, held where it would publish.
    MSignalGeneratorRebuilder::WaitIdle();
    MSynchronizer* own = g.LockTarget;
    GateLock gate(*own);
    g.LockTarget = &gate;
    g.Harmonics.Harmonicity = 0.25;
    g.AnalysisPending = true;
    g.RecalculatePending = true;
    std::thread rebuild([&] {
      gate.Gate(std::this_thread::get_id());
      (void)g.RebuildPending(true);
    });
    ASSERT_TRUE(gate.WaitReached());
    if (byLoad) {
      ASSERT_TRUE(instance.Load(state));
    } else {
      MHostWriteScope writing;
      instance.plugin->SetParameter(level, 0.0, false);
      instance.plugin->SetParameter(phase, 0.0, false);
    }
    gate.Open();
    rebuild.join();
    MSignalGeneratorRebuilder::WaitIdle();
    g.LockTarget = own;
    EXPECT_EQ(instance.plugin->GetParameter(level), 0.0);
    EXPECT_EQ(instance.plugin->GetParameter(phase), 0.0);
  }
}

// A rebuild that finds its generator busy where it would publish keeps its
// analysis pending for a later rebuild; levels a host wrote in between are
// the host's all the same.
TEST_F(HostParameterValuesTest, AnAnalysisLeftPendingByABusyGeneratorLeavesTheLevelsAHostWroteSince) {
  Instance instance;
  const int32_t harmonicity = instance.Index("Band 1 - Shape - Generator - Harmonicity");
  const int32_t level = instance.Index("Band 1 - Shape - Harmonics - Level 3");
  const int32_t phase = instance.Index("Band 1 - Shape - Harmonics - Phase 2");
  MSignalGenerator* generator = instance.HarmonicsGenerator(harmonicity);
  ASSERT_NE(generator, nullptr);
  MSignalGenerator& g = *generator;
  MSignalGeneratorRebuilder::WaitIdle();

  MSynchronizer* own = g.LockTarget;
  GateLock gate(*own);
  gate.Refuse();
  g.LockTarget = &gate;
  g.Harmonics.Harmonicity = 0.25;
  g.AskAnalysis();
  g.RecalculatePending = true;
  std::thread rebuild([&] {
    gate.Gate(std::this_thread::get_id());
    EXPECT_FALSE(g.RebuildPending(false));
  });
  ASSERT_TRUE(gate.WaitReached());
  {
    MHostWriteScope writing;
    instance.plugin->SetParameter(level, 0.0, false);
    instance.plugin->SetParameter(phase, 0.0, false);
  }
  gate.Open();
  rebuild.join();
  // The kept analysis runs next, here or on the worker the writes woke.
  MSignalGeneratorRebuilder::WaitIdle();
  g.LockTarget = own;
  EXPECT_TRUE(g.RebuildPending(true));
  EXPECT_EQ(instance.plugin->GetParameter(level), 0.0);
  EXPECT_EQ(instance.plugin->GetParameter(phase), 0.0);
}

namespace {

// A block of one parameter after the plug-in's own that acts inside a
// state's load: once the load has set its value, the next read of the
// values (the rounds' last, which find nothing more to set) runs `hook`
// after every other block was read, before the load ends.
class LoadHookBlock final : public MAudioPlugin::AutomationAdapter {
 public:
  LoadHookBlock() {
    count = 1;
    order = std::numeric_limits<int32_t>::max();
    owned = false;
  }
  void SetValue(int32_t, double value01, bool) override {
    value_ = value01;
    armed_ = hook != nullptr;
  }
  double GetValue(int32_t) override {
    Fire();
    return value_;
  }
  void GetValues(double* values) override { values[0] = GetValue(0); }
  MString GetName(int32_t) override { return MString("Load hook"); }

  std::function<void()> hook;

 private:
  void Fire() {
    if (!armed_) return;
    armed_ = false;
    std::function<void()> run = std::move(hook);
    hook = nullptr;
    run();
  }
  double value_ = 0.0;
  bool armed_ = false;
};

}  // namespace

// An analysis of a generator's harmonics settings asked for before a
// state's load (taken up by a rebuild, or left pending), or asked for by the
// load's own write of a setting, publishes none of its levels while the
// load runs, after the load compared them with the state's: the levels are
// the state's when the load ends. A setting written afterwards is analysed
// again.
TEST_F(HostParameterValuesTest, NoAnalysisPublishesLevelsWhileAStateLoads) {
  enum class Asked { kUnderWay, kPending, kByTheLoad };
  const struct {
    Asked asked;
    const char* what;
  } cases[] = {
      {Asked::kUnderWay, "asked before, under way"},
      {Asked::kPending, "asked before, pending"},
      {Asked::kByTheLoad, "asked by the load's write"},
  };
  // The load's Harmonicity: bipolar, 0.75.
  constexpr double kLoadedHarmonicity = 0.875;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoadHookBlock hook;
    Instance instance;
    const int32_t harmonicity = instance.Index("Band 1 - Shape - Generator - Harmonicity");
    const int32_t level = instance.Index("Band 1 - Shape - Harmonics - Level 1");
    const int32_t phase = instance.Index("Band 1 - Shape - Harmonics - Phase 2");
    MSignalGenerator* generator = instance.HarmonicsGenerator(harmonicity);
    ASSERT_NE(generator, nullptr);
    MSignalGenerator& g = *generator;
    instance.plugin->RegisterAutomationAdapter(&hook);
    instance.plugin->IndexAutomationAdapters();
    // The levels the state holds.
    instance.plugin->SetParameter(level, 0.0, false);
    instance.plugin->SetParameter(phase, 0.0, false);
    MSignalGeneratorRebuilder::WaitIdle();
    std::vector<std::pair<int32_t, double>> state;
    if (c.asked == Asked::kByTheLoad) {
      state.emplace_back(harmonicity, kLoadedHarmonicity);
    } else {
      g.Harmonics.Harmonicity = 0.25;
      g.AskAnalysis();
      g.RecalculatePending = true;
    }
    state.emplace_back(hook.firstIndex, 1.0);
    {
      // The analysis would move the levels the state holds.
      MSignalGenerator analysed(g);
      if (c.asked == Asked::kByTheLoad) analysed.Harmonics.Harmonicity = 2.0 * kLoadedHarmonicity - 1.0;
      analysed.AnalyzeCustomSample();
      ASSERT_NE(analysed.Harmonics.Magnitudes[0], 0.0f);
    }

    MSynchronizer* own = g.LockTarget;
    GateLock gate(*own);
    std::thread rebuild;
    if (c.asked == Asked::kUnderWay) {
      // Taken up by a rebuild, held where it publishes until the load has
      // read the levels.
      g.LockTarget = &gate;
      rebuild = std::thread([&] {
        gate.Gate(std::this_thread::get_id());
        (void)g.RebuildPending(true);
      });
      ASSERT_TRUE(gate.WaitReached());
      hook.hook = [&] {
        gate.Open();
        rebuild.join();
      };
    } else {
      // Rebuilt here, or by the worker the load's write woke.
      hook.hook = [&] {
        (void)g.RebuildPending(true);
        MSignalGeneratorRebuilder::WaitIdle();
      };
    }
    instance.plugin->ApplyStateValues(state);
    EXPECT_EQ(hook.hook, nullptr) << "the hook ran inside the load";
    if (rebuild.joinable()) {
      gate.Open();
      rebuild.join();
    }
    MSignalGeneratorRebuilder::WaitIdle();
    g.LockTarget = own;
    EXPECT_EQ(instance.plugin->GetParameter(level), 0.0);
    EXPECT_EQ(instance.plugin->GetParameter(phase), 0.0);

    instance.plugin->SetParameter(harmonicity, 0.375, false);
    MSignalGeneratorRebuilder::WaitIdle();
    EXPECT_NE(instance.plugin->GetParameter(level), 0.0) << "a later setting's analysis";
  }
}

namespace {

// A second of a stereo signal through the instance, as a checksum of the
// output's bits.
std::uint64_t RenderHash(Instance& instance) {
  constexpr int32_t kBlock = 256;
  std::vector<float> l(kBlock), r(kBlock), ol(kBlock), orr(kBlock);
  // Whole slot tables, as the adapters hand them: the block reads the
  // side-chain bus's slots too.
  float* inputs[MAudioPlugin::kChannelSlots] = {l.data(), r.data()};
  float* outputs[MAudioPlugin::kChannelSlots] = {ol.data(), orr.data()};
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (int32_t block = 0; block < 48000 / kBlock; ++block) {
    for (int32_t i = 0; i < kBlock; ++i) {
      const double t = double(block * kBlock + i) / 48000.0;
      l[size_t(i)] = float(0.4 * std::sin(2.0 * M_PI * 220.0 * t) + 0.2 * std::sin(2.0 * M_PI * 3100.0 * t));
      r[size_t(i)] = float(0.3 * std::sin(2.0 * M_PI * 610.0 * t));
    }
    instance.plugin->ProcessAudio(inputs, outputs, kBlock, true);
    hash = vellisant::test::Fnv1a(hash, ol.data(), sizeof(float) * ol.size());
    hash = vellisant::test::Fnv1a(hash, orr.data(), sizeof(float) * orr.size());
  }
  return hash;
}

}  // namespace

// A default state saved in a home without stored default settings loads in
// a home whose stored defaults differ (every band's depth and jet, a
// harmonic level of band 1) as it was saved: every value, and the render
// bit for bit.
TEST_F(HostParameterValuesTest, AStateLoadsTheSameInAHomeWithOtherStoredDefaults) {
  std::vector<unsigned char> state;
  std::vector<double> values;
  std::uint64_t render = 0;
  {
    Instance saved;
    state = saved.Save();
    Instance here;
    SetRandomValues(here, 3);
    ASSERT_TRUE(here.Load(state));
    values = here.Values();
    render = RenderHash(here);
  }
  {
    // The other home's stored defaults, set as a user sets them.
    Instance defaults;
    for (int32_t band = 1; band <= 6; ++band) {
      const std::string prefix = "Band " + std::to_string(band) + " - ";
      defaults.plugin->SetParameter(defaults.Index((prefix + "Main parameters - Depth").c_str()), 0.5, false);
      defaults.plugin->SetParameter(defaults.Index((prefix + "Advanced parameters - Jet").c_str()), 0.25, false);
    }
    defaults.plugin->SetParameter(defaults.Index("Band 1 - Shape - Harmonics - Level 3"), 0.75, false);
    ASSERT_TRUE(defaults.plugin->SetDefaultSettingsToCurrent());
  }
  Instance there;
  const int32_t depth = there.Index("Band 2 - Main parameters - Depth");
  ASSERT_NE(there.plugin->GetParameter(depth), values[size_t(depth)]) << "the stored defaults are the other home's";
  ASSERT_TRUE(there.Load(state));
  ExpectValues(there, values, "in the other home");
  EXPECT_EQ(RenderHash(there), render);
}

namespace {

std::vector<unsigned char> StateFile(const char* name) {
  std::ifstream file(std::string(VELLISANT_FUZZ_SEEDS_DIR) + "/../../tests/host/states/" + name, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}  // namespace

// States the earlier releases wrote (six bands, every modulator on, each
// driving a band's rate) load as they were saved: the one from before the
// host values as a reader of then loads it, the one of the release before
// with the values its element lists.
TEST_F(HostParameterValuesTest, StatesOfEarlierReleasesLoadAsSaved) {
  const std::vector<unsigned char> before = StateFile("before-host-values-six-bands-modulators.bin");
  const std::vector<unsigned char> release = StateFile("with-host-values-six-bands-modulators.bin");
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(release.empty());
  {
    Instance reader, then;
    ASSERT_TRUE(reader.Load(before));
    ASSERT_TRUE(then.Load(before, false));
    ExpectValues(reader, then.Values(), "the state of before the values");
  }
  Instance reader;
  SetRandomValues(reader, 17);
  ASSERT_TRUE(reader.Load(release));
  const std::string document = vellisant::test::InflateChunk(release);
  const auto at = document.find("<HostValues Count=\"");
  ASSERT_NE(at, std::string::npos);
  const auto from = document.find("Values=\"", at) + 8;
  const std::string list = document.substr(from, document.find('"', from) - from);
  int32_t checked = 0;
  for (size_t p = 0; p < list.size();) {
    size_t end = list.find(' ', p);
    if (end == std::string::npos) end = list.size();
    const size_t colon = list.find(':', p);
    int32_t index = 0;
    double value = 0.0;
    std::from_chars(list.data() + p, list.data() + colon, index);
    std::from_chars(list.data() + colon + 1, list.data() + end, value);
    EXPECT_NEAR(reader.plugin->GetParameter(index), value, kDigits) << ToUtf8(reader.plugin->GetParameterID(index));
    ++checked;
    p = end + 1;
  }
  EXPECT_GT(checked, 10);
  const int32_t rate = reader.Index("Band 6 - Main parameters - Rate");
  EXPECT_NE(reader.plugin->GetParameter(rate), reader.values.GetFresh()[size_t(rate)]) << "driven bands' rates";
}
