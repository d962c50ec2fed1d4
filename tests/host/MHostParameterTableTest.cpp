// The host parameters as every format announces them: short names that are
// readable and distinct within 24 bytes where a plain cut leaves many
// alike, symbols of letters, digits and underscores that a parameter keeps
// whatever comes before it, and the product's whole table.

#include "host/MHostParameterTable.h"
#include "plugin/MPluginParameter.h"
#include "product/MQuorvaneAudioEffectPlugin.h"
#include "streams/MEncoding.h"
#include "streams/module/MModuleInstance.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Table = MHostParameterTable;

// Each part is shortened and the dashes go: "Band 1" becomes "B1", "Main parameters" becomes
// "Main" and "Depth" stays. A name without a group is left as it is.
TEST(HostParameterTableTest, AGroupedNameBecomesItsShortForm) {
  EXPECT_EQ(Table::ShortForm("Band 1 - Main parameters - Depth"), "B1 Main Depth");
  EXPECT_EQ(Table::ShortForm("Input gain"), "Input gain");
}

// "Band 1 - Main parameters" is exactly 24 bytes, so a plain cut would leave Range and Rate with
// the same name. The two long group names differ only in their last character, and the two entries
// "Same" not at all, so shortening alone cannot separate those and the table has to tell them
// apart.
TEST(HostParameterTableTest, NamesThatACutWouldMakeAlikeStayDistinctAndShort) {
  // Alike in their first 24 bytes, alike after shortening, or both.
  const std::vector<std::string> whole = {
      "Band 1 - Main parameters - Range",
      "Band 1 - Main parameters - Rate",
      "Band 1 - Advanced parameters - Jet",
      "LFO 1 - Follower - LFO modulation",
      "LFO 1 - Envelope - LFO modulation",
      "MIDI note controllers - Note controller 12 Enabled",
      "MIDI note controllers - Note controller 12 MaxValue",
      "Some very long group name - Some very long parameter name 1",
      "Some very long group name - Some very long parameter name 2",
      "Same",
      "Same",
  };
  Table names;
  names.BuildFromNames(whole);
  ASSERT_EQ(names.GetCount(), int32_t(whole.size()));
  std::set<std::string> seen;
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    const std::string& name = names.GetShortName(i);
    EXPECT_LE(name.size(), Table::kShortNameLimit) << whole[std::size_t(i)];
    EXPECT_FALSE(name.empty()) << whole[std::size_t(i)];
    // The insert fails when an earlier entry already has this name, so one pass checks every pair.
    EXPECT_TRUE(seen.insert(name).second) << name << " <- " << whole[std::size_t(i)];
  }
  // An index equal to the count is already outside: the short name is then empty and the entry
  // null, as it is for a negative index.
  EXPECT_EQ(names.GetShortName(int32_t(whole.size())), "");
  EXPECT_EQ(names.Get(int32_t(whole.size())), nullptr);
  EXPECT_EQ(names.Get(-1), nullptr);

  Table twice;
  twice.BuildFromNames({"Band 1 - Main parameters - Depth", "Band 1 - Main parameters - Depth", "Input gain"});
  EXPECT_EQ(twice.GetShortName(0), "B1 Main Depth");
  // The first to come keeps the plain short form and the second gets a number, starting at 2. An
  // unrelated name after them is not touched.
  EXPECT_EQ(twice.GetShortName(1), "B1 Main Depth 2");
  EXPECT_EQ(twice.GetShortName(2), "Input gain");
}

// The text before the accented letter is 23 bytes, so the letter would fill bytes 24 and 25. A cut
// at 24 would keep half of it and leave invalid UTF-8; the whole letter goes instead, and the
// result is one byte shorter than the limit.
TEST(HostParameterTableTest, ACutNeverSplitsACharacter) {
  // Short words (none is shortened) whose 24th byte starts a two-byte
  // character.
  EXPECT_EQ(Table::ShortForm("abcd abcd abcd abcd abc\xC3\xA9"), "abcd abcd abcd abcd abc");
}

// The parts are separated by a dash with a space on each side, and the last part is the
// parameter's own name, not a group. An empty name still makes an entry, with no groups, so
// entries and parameters keep the same indices.
TEST(HostParameterTableTest, AGroupPathIsTheWholeNamesPartsBeforeItsLast) {
  Table table;
  table.BuildFromNames({"Band 1 - Main parameters - Depth", "Input gain", ""});
  EXPECT_EQ(table.Get(0)->groups, (std::vector<std::string>{"Band 1", "Main parameters"}));
  EXPECT_TRUE(table.Get(1)->groups.empty());
  EXPECT_TRUE(table.Get(2)->groups.empty());
  EXPECT_EQ(ToUTF8String(table.Get(0)->name), "Band 1 - Main parameters - Depth");
  EXPECT_EQ(table.Get(1)->id, 1);
}

TEST(HostParameterTableTest, ASymbolIsMadeOfTheWholeNameAlone) {
  // Letters become lower case, and a run of anything but letters and digits becomes one
  // underscore, with none left at either end: "  Gain (dB) " gives gain_db. The accented letter
  // and the space after it are one such run. A symbol may not start with a digit, so "3 bands"
  // gets p_ in front, and a name with nothing usable becomes p.
  struct Case {
    const char* whole;
    const char* symbol;
  } cases[] = {
      {"Band 1 - Main parameters - Depth", "band_1_main_parameters_depth"},
      {"LFO 2 - Follower - LFO modulation", "lfo_2_follower_lfo_modulation"},
      {"  Gain (dB) ", "gain_db"},
      {"Caf\xC3\xA9 mix", "caf_mix"},
      {"3 bands", "p_3_bands"},
      {"---", "p"},
      {"", "p"},
  };
  for (const Case& c : cases) EXPECT_EQ(Table::SymbolOf(c.whole), c.symbol) << c.whole;

  // A parameter keeps its symbol whatever comes before it; one whose symbol
  // an earlier one holds takes its whole name's 32-bit FNV-1a hash, and the
  // same whole name again a number after that.
  Table before;
  before.BuildFromNames({"Band 1 - Depth", "Mix"});
  Table after;
  // Width in front moves "Band 1 - Depth" from index 0 to 1 without changing its symbol. "Band 1
  // Depth" leads to the same band_1_depth, which is taken by then, so its first copy adds the
  // hash; the second copy has the same hash as well and adds _2.
  after.BuildFromNames({"Width", "Band 1 - Depth", "Band 1 Depth", "Band 1 Depth", "Mix"});
  EXPECT_EQ(before.Get(0)->symbol, "band_1_depth");
  EXPECT_EQ(after.Get(1)->symbol, "band_1_depth");
  EXPECT_EQ(before.Get(1)->symbol, after.Get(4)->symbol);
  EXPECT_EQ(after.Get(2)->symbol, "band_1_depth_a1549404");
  EXPECT_EQ(after.Get(3)->symbol, "band_1_depth_a1549404_2");
}

// Builds the real product plug-in for the tests of the whole table. The module instance must stand
// before the plug-in is made and outlive it, so TearDown goes in the reverse order: plug-in,
// module, then the temporary home.
class HostParameterTableProductTest : public vellisant::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    MCreateModuleInstance();
    GetModuleInstance()->SetName("Vellisant");
    plugin.reset(static_cast<MQuorvaneAudioEffectPlugin*>(MQuorvaneAudioEffectPlugin::CreateProductPluginObject()));
    plugin->GetUpdateThread().RequestStop();
    // The request alone does not mean that the thread has ended. Waiting for it here keeps it from
    // working on the plug-in while a test reads the parameters.
    plugin->GetUpdateThread().WaitForEnd(MSynchronizer::kWaitForever);
  }
  void TearDown() override {
    plugin.reset();
    DeleteModuleInstance();
    TempHome::TearDown();
  }

  std::unique_ptr<MQuorvaneAudioEffectPlugin> plugin;
};

TEST_F(HostParameterTableProductTest, EveryParameterHasADistinctShortNameAndAValidDistinctSymbol) {
  Table table;
  // One value per parameter, all 0.25, so the check of freshValue below shows that the table took
  // the values from this vector.
  std::vector<double> fresh(std::size_t(plugin->GetParameterCount()), 0.25);
  table.Build(*plugin, &fresh, Table::kAll);
  // The product's exact number of parameters; adding or removing one means changing it here.
  ASSERT_EQ(table.GetCount(), 2334);
  // The first character may not be a digit. The pattern must match the whole symbol, so an empty
  // one fails too.
  const std::regex valid("[A-Za-z_][A-Za-z0-9_]*");
  std::map<std::string, int32_t> shortNames, symbols;
  int32_t switches = 0;
  for (int32_t i = 0; i < table.GetCount(); ++i) {
    const Table::Entry& entry = *table.Get(i);
    const std::string whole = ToUTF8String(plugin->GetParameterID(i));
    EXPECT_EQ(entry.id, i);
    EXPECT_EQ(ToUTF8String(entry.name), whole);
    EXPECT_FALSE(entry.shortName.empty()) << whole;
    EXPECT_LE(entry.shortName.size(), Table::kShortNameLimit) << whole;
    // When the name is already there, emplace changes nothing and returns the earlier entry, so
    // the message can name both parameters that share it.
    const auto [shortAt, shortNew] = shortNames.emplace(entry.shortName, i);
    EXPECT_TRUE(shortNew) << entry.shortName << " <- " << whole << " and "
                          << ToUTF8String(plugin->GetParameterID(shortAt->second));
    EXPECT_TRUE(std::regex_match(entry.symbol, valid)) << entry.symbol << " <- " << whole;
    const auto [symbolAt, symbolNew] = symbols.emplace(entry.symbol, i);
    EXPECT_TRUE(symbolNew) << entry.symbol << " <- " << whole << " and "
                           << ToUTF8String(plugin->GetParameterID(symbolAt->second));
    EXPECT_EQ(entry.freshValue, 0.25);
    EXPECT_EQ(entry.steps, plugin->GetParameterStepCount(i));
    // Steps count the moves between values, so there is one name more than steps: 1 step has 2
    // names. A parameter with 0 steps has no names at all.
    EXPECT_EQ(entry.stepNames.size(), entry.steps > 0 ? std::size_t(entry.steps) + 1 : 0u) << whole;
    const bool isSwitch = plugin->GetParameterType(i) == MPluginParameter::TypeBool;
    EXPECT_EQ((entry.flags & Table::kIsSwitch) != 0, isSwitch) << whole;
    EXPECT_NE(entry.flags & Table::kCanAutomate, 0u);
    switches += isSwitch ? 1 : 0;
  }
  // Without a single switch in the product the flag comparison above would only ever have seen one
  // side.
  EXPECT_GT(switches, 0);
}

TEST_F(HostParameterTableProductTest, TheProductsSymbolsStayAsTheyWere) {
  Table table;
  // Asks for the symbols alone and gives no fresh values; the entries still carry their whole
  // names, which the map below uses as keys.
  table.Build(*plugin, nullptr, Table::kSymbols);
  std::map<std::string, std::string> byName;
  for (int32_t i = 0; i < table.GetCount(); ++i) byName[ToUTF8String(table.Get(i)->name)] = table.Get(i)->symbol;
  // Each of the product's symbols is its whole name's own, none told apart
  // by a suffix: the table's order does not reach them.
  for (const auto& [name, symbol] : byName) EXPECT_EQ(symbol, Table::SymbolOf(name)) << name;
  // The loop above compares the table with SymbolOf and would still pass if the rule itself
  // changed. These written-out symbols would not, so they hold the rule in place for names of
  // several groups.
  const std::pair<const char*, const char*> pinned[] = {
      {"Dry/wet", "dry_wet"},
      {"Band 5 - Main parameters - Rate", "band_5_main_parameters_rate"},
      {"LFO 4 - Follower - Bandpass min", "lfo_4_follower_bandpass_min"},
      {"MIDI controllers - Controller 24 Value", "midi_controllers_controller_24_value"},
      {"MIDI note controllers - Note controller 18 MaxValue", "midi_note_controllers_note_controller_18_maxvalue"},
      {"Band 3 - Shape - Shape harmonics - Phase 6", "band_3_shape_shape_harmonics_phase_6"},
  };
  for (const auto& [name, symbol] : pinned) {
    // Looked up before the line below, because the map's brackets would add an empty symbol for a
    // missing name and the failure would then read as a wrong symbol, not an absent parameter.
    ASSERT_EQ(byName.count(name), 1u) << name;
    EXPECT_EQ(byName[name], symbol) << name;
  }
}

}  // namespace
