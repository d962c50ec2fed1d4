// The product's state as a host keeps it, in both formats: a host that
// saves, moves every parameter and restores finds every parameter at its
// saved value (as a plug-in validator checks), and what a host set for a
// band beyond the band count reaches a new instance.
#include "host/Vst2Host.h"
#include "host/Vst3Host.h"
#include "support/ShapeRebuilds.h"
#include "support/StateChunks.h"
#include "support/TempHome.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vellisant::tools {
namespace {

namespace vst3 = platform::vst3;

// One instance of the product as a host of one format drives it.
class Instance {
 public:
  virtual ~Instance() = default;
  virtual bool Ready() const = 0;
  virtual int Count() const = 0;
  virtual double Get(int i) const = 0;
  virtual void Set(int i, double value) = 0;
  virtual std::vector<unsigned char> Save() const = 0;
  virtual bool Load(const std::vector<unsigned char>& state) = 0;
  virtual std::string Name(int i) const = 0;
  // The host's index of the parameter of that whole name, -1 when none.
  int Find(const std::string& name) const {
    for (int i = 0; i < Count(); ++i)
      if (Name(i) == name) return i;
    return -1;
  }
};

class Vst2Instance : public Instance {
 public:
  Vst2Instance() {
    if (host_.Load(VELLISANT_PLUGIN_FILE)) host_.Start(48000.0, 512);
  }
  bool Ready() const override { return host_.IsLoaded(); }
  int Count() const override { return host_.Effect()->numParams; }
  double Get(int i) const override { return host_.GetParameter(i); }
  void Set(int i, double value) override { host_.SetParameter(i, float(value)); }
  std::vector<unsigned char> Save() const override { return host_.GetChunk(); }
  bool Load(const std::vector<unsigned char>& state) override { return host_.SetChunk(state) == 1; }
  std::string Name(int i) const override { return host_.ParameterWholeName(i); }

 private:
  Vst2Host host_;
};

class Vst3Instance : public Instance {
 public:
  Vst3Instance() {
    ready_ = host_.Open(VELLISANT_VST3_BUNDLE) && host_.Create() && host_.Start(48000.0, 512);
    if (!ready_) return;
    for (const vst3::ParameterInfo& info : host_.Parameters())
      if ((info.flags & vst3::ParameterInfo::kCanAutomate) != 0 && (info.flags & vst3::ParameterInfo::kIsBypass) == 0)
        parameters_.push_back(info);
  }
  bool Ready() const override { return ready_; }
  // The parameters a host automates, as a validator checks them: not
  // Bypass, not the MIDI controllers' stand-ins.
  int Count() const override { return int(parameters_.size()); }
  double Get(int i) const override { return host_.Controller()->getParamNormalized(parameters_[size_t(i)].id); }
  void Set(int i, double value) override { host_.Controller()->setParamNormalized(parameters_[size_t(i)].id, value); }
  std::vector<unsigned char> Save() const override { return host_.GetState(); }
  bool Load(const std::vector<unsigned char>& state) override { return host_.SetState(state, 1024) == vst3::kResultOk; }
  std::string Name(int i) const override {
    std::string name;
    for (const vst3::TChar c : parameters_[size_t(i)].title) {
      if (c == 0) break;
      name += char(c);
    }
    return name;
  }

 private:
  Vst3Host host_;
  bool ready_ = false;
  std::vector<vst3::ParameterInfo> parameters_;
};

struct Format {
  const char* name;
  std::function<std::unique_ptr<Instance>()> make;
};

const Format kFormats[] = {
    {"VST 2.4", [] { return std::unique_ptr<Instance>(new Vst2Instance); }},
    {"VST 3", [] { return std::unique_ptr<Instance>(new Vst3Instance); }},
};

class HostParameterStateTest : public test::TempHome {};

// What a setting's text in the document may move its normalised value
// (twelve digits; a step's six decimals).
constexpr double kDigits = 1e-6;

void SetRandomValues(Instance& instance, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < instance.Count(); ++i) instance.Set(i, unit(random));
}

std::vector<double> Values(const Instance& instance) {
  std::vector<double> values(size_t(instance.Count()));
  for (int i = 0; i < instance.Count(); ++i) values[size_t(i)] = instance.Get(i);
  return values;
}

// Every parameter within `tolerance` of `expected`; the first few that are
// not named.
void ExpectValues(const Instance& instance, const std::vector<double>& expected, double tolerance,
                  const std::string& what) {
  ASSERT_EQ(size_t(instance.Count()), expected.size()) << what;
  int wrong = 0;
  for (int i = 0; i < instance.Count(); ++i) {
    const double value = instance.Get(i);
    if (std::fabs(value - expected[size_t(i)]) <= tolerance) continue;
    if (++wrong <= 5)
      ADD_FAILURE() << what << ": " << instance.Name(i) << " is " << value << ", saved " << expected[size_t(i)];
  }
  EXPECT_EQ(wrong, 0) << what << ": parameters not at their saved value";
}

}  // namespace

// Among the parameters set before the save some the settings document
// cannot hold, which come back exactly: a generator's harmonics while it is
// in Normal mode, a step beyond the step count and a preset trigger; and a
// band beyond the band count, which the document holds. Values the
// document holds keep the digits of their text.
TEST_F(HostParameterStateTest, AfterRandomValuesARestoredStateGivesBackEveryParameter) {
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    const std::unique_ptr<Instance> instance = format.make();
    ASSERT_TRUE(instance->Ready());
    // Saved from random values, as a validator's earlier tests leave them.
    SetRandomValues(*instance, 3);
    for (const char* name : {"Band 5 - Main parameters - Depth", "Band 1 - Shape - Harmonics - Level 3",
                             "Band 2 - Shape - Step sequencer - Value 20", "Preset trigger - next"}) {
      const int index = instance->Find(name);
      ASSERT_GE(index, 0) << name;
      instance->Set(index, 0.8125);
    }
    const std::vector<double> saved = Values(*instance);
    const std::vector<unsigned char> state = instance->Save();
    for (unsigned seed : {5u, 7u}) {
      SetRandomValues(*instance, seed);
      ASSERT_TRUE(instance->Load(state));
      ExpectValues(*instance, saved, kDigits, "seed " + std::to_string(seed));
      for (const char* name : {"Band 1 - Shape - Harmonics - Level 3", "Band 2 - Shape - Step sequencer - Value 20",
                               "Preset trigger - next"})
        EXPECT_EQ(instance->Get(instance->Find(name)), saved[size_t(instance->Find(name))]) << name;
      // And once the shapes the random values changed are rebuilt (on a
      // thread of the plug-in's own).
      ASSERT_TRUE(test::WaitForShapeRebuilds()) << "the library's rebuild wait is not found";
      ExpectValues(*instance, saved, kDigits, "seed " + std::to_string(seed) + ", rebuilt");
    }
    EXPECT_EQ(instance->Save(), state) << "saved again after the load";
  }
}

// Band 5's value while there are 3 bands, saved at once (no audio ran since
// the host set it) and loaded into a new instance.
TEST_F(HostParameterStateTest, ANewInstanceGetsTheValueSetForABandBeyondTheBandCount) {
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    const std::unique_ptr<Instance> first = format.make();
    ASSERT_TRUE(first->Ready());
    const int band5 = first->Find("Band 5 - Advanced parameters - Jet");
    ASSERT_GE(band5, 0);
    first->Set(band5, 0.875);
    const std::vector<double> saved = Values(*first);
    const std::vector<unsigned char> state = first->Save();
    ASSERT_NE(test::InflateChunk(state).find(" BandCount=\"3\""), std::string::npos);

    const std::unique_ptr<Instance> second = format.make();
    ASSERT_TRUE(second->Ready());
    ASSERT_NE(second->Get(band5), 0.875);
    ASSERT_TRUE(second->Load(state));
    EXPECT_EQ(second->Get(band5), saved[size_t(band5)]);
    ExpectValues(*second, saved, kDigits, "in the new instance");
  }
}

// With every parameter at a random value (a float, as most hosts keep
// them) the values beside the document add at most a quarter of the
// document's text.
TEST_F(HostParameterStateTest, AtRandomValuesTheStateIsAtMostAQuarterLongerThanItsDocument) {
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    const std::unique_ptr<Instance> instance = format.make();
    ASSERT_TRUE(instance->Ready());
    for (unsigned seed : {11u, 12u, 13u}) {
      std::mt19937 random(seed);
      std::uniform_real_distribution<float> unit(0.0f, 1.0f);
      for (int i = 0; i < instance->Count(); ++i) instance->Set(i, double(unit(random)));
      const std::string state = test::InflateChunk(instance->Save());
      const auto begin = state.find("<HostValuesOutside ");
      ASSERT_NE(begin, std::string::npos);
      const auto end = state.find("/>", begin);
      ASSERT_NE(end, std::string::npos);
      const double document = double(state.size() - (end + 2 - begin));
      EXPECT_LE(double(state.size()), 1.25 * document)
          << "seed " << seed << ": state " << state.size() << " characters, its document " << document;
    }
  }
}

namespace {

// The document with `from` (which must be there once at least) replaced
// by `to`, the first time; empty when it is not there.
std::string Edited(std::string document, const std::string& from, const std::string& to) {
  const auto at = document.find(from);
  if (at == std::string::npos) return {};
  return document.replace(at, from.size(), to);
}

}  // namespace

// A document edited by a tool or by hand loads with its edit, in both
// formats: the values beside it never undo what the document holds. Each
// edit is read back from the state the loaded instance saves.
TEST_F(HostParameterStateTest, AnEditedDocumentLoadsWithItsEdit) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> edits;
    std::vector<std::string> expected;  // in the state saved after the load
    // Host parameters that stand for what was edited, after the load.
    std::vector<std::pair<const char*, double>> values = {};
  } cases[] = {
      {"a root attribute", {{" Gain1=\"0\"", " Gain1=\"-6.5\""}}, {" Gain1=\"-6.5\""}},
      {"a band's attribute",
       {{"<band0 parameterDelay=\"0\" parameterDepth=\"1\"", "<band0 parameterDelay=\"0\" parameterDepth=\"0\""}},
       {"<band0 parameterDelay=\"0\" parameterDepth=\"0\""}},
      {"the band count down, with band 1's depth",
       {{" BandCount=\"3\"", " BandCount=\"1\""},
        {"<band0 parameterDelay=\"0\" parameterDepth=\"1\"", "<band0 parameterDelay=\"0\" parameterDepth=\"0\""}},
       {" BandCount=\"1\"", "<band0 parameterDelay=\"0\" parameterDepth=\"0\""}},
      {"the band count up", {{" BandCount=\"3\"", " BandCount=\"5\""}}, {" BandCount=\"5\""}},
      {"the crossover mode",
       {{" CrossoverMode=\"24dB/oct\"", " CrossoverMode=\"72dB/oct\""}},
       {" CrossoverMode=\"72dB/oct\""}},
      {"a limit", {{" Limit0=\"2.30102999566\"", " Limit0=\"2.5\""}}, {" Limit0=\"2.5\""}},
      {"dry/wet", {{" Gain0=\"0\"", " DryWet=\"0.25\" Gain0=\"0\""}}, {" DryWet=\"0.25\""}},
      {"the sinc reader", {{" Sinc=\"0\"", " Sinc=\"1\""}}, {" Sinc=\"1\""}},
      // The host values list these too (to more digits than the document).
      {"a controller record",
       {{" Value=\"0.25\"", " Value=\"0.625\""}},
       {" Value=\"0.625\""},
       {{"MIDI controllers - Controller 1 Value", 0.625}}},
      {"a modulator's second target",
       {{"\n<LFOs/>\n",
         "\n<LFOs><LFO0><Parameter ParameterName=\"Band 1 - Main parameters - Rate\"/>"
         "<Parameter ParameterName=\"Band 1 - Main parameters - Depth\" Value=\"0.25\"/></LFO0></LFOs>\n"}},
       {"ParameterName=\"Band 1 - Main parameters - Depth\" Value=\"0.25\""},
       {{"LFO 1 - Parameter 2 Value", 0.25}}},
  };
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    const std::unique_ptr<Instance> saved = format.make();
    ASSERT_TRUE(saved->Ready());
    // A controller in use, and the record of a second target the first
    // modulator does not have yet.
    for (const auto& [name, value] : {std::pair<const char*, double>{"MIDI controllers - Controller 1 Enabled", 1.0},
                                      {"MIDI controllers - Controller 1 Value", 0.25},
                                      {"LFO 1 - Parameter 2 Value", 0.75}}) {
      const int index = saved->Find(name);
      ASSERT_GE(index, 0) << name;
      saved->Set(index, value);
    }
    const std::string document = test::InflateChunk(saved->Save());
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      std::string edited = document;
      for (const auto& [from, to] : c.edits) edited = Edited(edited, from, to);
      ASSERT_FALSE(edited.empty());
      const std::unique_ptr<Instance> loaded = format.make();
      ASSERT_TRUE(loaded->Load(test::DeflateChunk(edited)));
      const std::string after = test::InflateChunk(loaded->Save());
      for (const std::string& expected : c.expected) EXPECT_NE(after.find(expected), std::string::npos) << expected;
      for (const auto& [name, value] : c.values) EXPECT_NEAR(loaded->Get(loaded->Find(name)), value, kDigits) << name;
    }
  }
}

}  // namespace vellisant::tools
