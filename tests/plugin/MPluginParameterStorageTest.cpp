/*
 * Checks how parameter records are written to and read from the attributes of an XML item, and how
 * a plug-in saves and loads its state around that. A record's key gives its attribute name,
 * "parameter" plus the key, with "Enum" added for an enumeration stored by name; numbers outside a
 * record's range are limited on loading. Records can be handled singly, through a shared name
 * buffer, or together by MParameterStorageNames, whose results are compared with the single path.
 * A plug-in's Load reads the records first, then runs its later steps in a fixed order.
 */
#include "PluginTestSupport.h"
#include "plugin/MAudioPluginHostSync.h"
#include "plugin/MPlugin.h"
#include "plugin/MPluginParameterStorage.h"
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using P = MPluginParameter;

const char* const kModeNames[] = {"Default", "Tape", "Tape 2"};

// The default text cannot be mistaken for a stored one, so a missing attribute differs from an
// empty one in the comparisons.
MString Attribute(const MXMLItem& item, const char* name) {
  return item.GetAttributeOrDefault(MString(name), MString("<absent>"));
}

TEST(MPluginParameterStorageTest, FloatsAreWrittenWithTwelveSignificantDigits) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{0.1, "0.1"}, {1.0 / 3.0, "0.333333333333"}, {-2.0, "-2"}, {1e-7, "1e-07"}};
  for (const Case& c : cases) {
    MXMLItem item("settings");
    P record;
    record.InitFloat("Depth", "Depth", "", -10.0, 10.0, 0.0, "", nullptr);
    record.asFloat.value = c.value;
    SaveParameter(item, record, false);
    EXPECT_EQ(Attribute(item, "parameterDepth"), MString(c.text));
    P loaded;
    loaded.InitFloat("Depth", "Depth", "", -10.0, 10.0, 0.0, "", nullptr);
    LoadParameter(item, loaded, false);
    // Compared with the number the text stands for, not with the original value: twelve digits of
    // 1/3 do not restore the same double.
    EXPECT_DOUBLE_EQ(loaded.asFloat.value.Load(), std::stod(c.text));
  }
}

TEST(MPluginParameterStorageTest, MissingOrBadFloatsReadTheDefaultWithSixDecimalsOrClamp) {
  MXMLItem item("settings");
  P record;
  record.InitFloat("Rate", "rate", "", 0.0, 1.0, 1.0 / 3.0, "", nullptr);
  LoadParameter(item, record, false);
  // The default passes through a six-decimal form, so 1/3 comes back as exactly 0.333333 and not
  // as the double it was declared with.
  EXPECT_EQ(record.asFloat.value.Load(), 0.333333);
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"abc", 0.0}, {"7", 1.0}, {"-3", 0.0}, {"0.25xyz", 0.25}, {"nan", 0.0}};
  // An attribute that is present but unreadable gives 0, not the default. A number is read up to
  // the first character that does not fit, then limited: "0.25xyz" is 0.25, "7" becomes 1 and "-3"
  // becomes 0.
  for (const Case& c : cases) {
    item.SetAttribute(MString("parameterrate"), MString(c.text));
    LoadParameter(item, record, false);
    EXPECT_EQ(record.asFloat.value.Load(), c.value) << c.text;
  }
}

// Stored numbers read as MString::ToDouble reads them, bit for bit: plain
// decimals at the edges of exact arithmetic (2^53, 22 decimals, 19 digits)
// and every other form, as 8-bit literals and as wide document text.
TEST(MPluginParameterStorageTest, FloatsReadBitForBitAsToDoubleReadsThem) {
  // 2^53 is where doubles stop holding every integer, so 9007199254740993 must round. 10^22 is the
  // largest power of ten a double holds exactly, so 22 decimals can still be scaled by one exact
  // power while 23 cannot. The 20-digit number passes the range of a signed 64-bit integer.
  const char* const texts[] = {"0.1",
                               "-0",
                               "-0.0",
                               "0.3",
                               "4.30102999566",
                               "-0.698970004336",
                               "0.0008",
                               "9007199254740992",
                               "9007199254740993",
                               "900719925474099.3",
                               "1234567890123456789",
                               "0.0000000000000000000001",
                               "0.00000000000000000000001",
                               "12345678901234567890",
                               "1.7976931348623157",
                               "00012.5000",
                               "5.",
                               ".5",
                               "-.5",
                               "-",
                               "",
                               "1e5",
                               "1.5e-3",
                               "12abc",
                               "0x10",
                               " 1",
                               "+1",
                               "1.2.3",
                               "--1",
                               "7-"};
  for (const char* text : texts) {
    const double expected = MString::ToDouble(MString(text));
    const std::string document = std::string("<s parameterx=\"") + text + "\"/>";
    MXMLItem wide("s");
    ASSERT_TRUE(wide.LoadText(reinterpret_cast<const uint8_t*>(document.data()), document.size())) << text;
    MXMLItem narrow("s");
    narrow.SetAttribute(MString("parameterx"), MString(text));
    for (MXMLItem* item : {&wide, &narrow}) {
      P record;
      // The range is far wider than the numbers tested, so limiting cannot hide a wrong reading.
      record.InitFloat("X", "x", "", -1e300, 1e300, 0.0, "", nullptr);
      MParameterStorageNames names;
      names.Load(*item, &record, 1);
      const double loaded = record.asFloat.value.Load();
      // Bytes are compared because == would take -0 for 0, and "-0" must keep its sign.
      EXPECT_EQ(std::memcmp(&loaded, &expected, sizeof loaded), 0) << text << (item == &wide ? " (wide)" : "");
    }
  }
}

TEST(MPluginParameterStorageTest, EnumerationsAreStoredByNameAndOldIndexesStillLoad) {
  P record;
  record.InitEnum("Mode", "Mode", "", kModeNames, 3, 1, nullptr);
  record.asEnum.index = 2;
  MXMLItem saved("settings");
  SaveParameter(saved, record, false);
  EXPECT_EQ(Attribute(saved, "parameterModeEnum"), MString("Tape 2"));
  EXPECT_EQ(Attribute(saved, "parameterMode"), MString("<absent>"));

  struct Case {
    const char* attribute;
    const char* text;
    int32_t index;
    uint8_t byName;
  } cases[] = {
      {"parameterModeEnum", "tape 2", 2, 1},                                         // names compare without case
      {"parameterModeEnum", "TAPE", 1, 1},   {"parameterModeEnum", "Tape 3", 1, 1},  // no match: the default
      {"parameterModeEnum", "Tap", 1, 1},                                            // the whole text must match
      {"parameterMode", "7", 2, 0},                                                  // an old index, limited
      {"parameterMode", "-1", 0, 0},         {"parameterMode", "0", 0, 0},
  };
  // The named attribute gives the default index 1 when nothing matches, while the old index is
  // limited to the list: 7 becomes 2 and -1 becomes 0. loadedByName tells which attribute was
  // read, not whether its text matched, so "Tape 3" still sets it.
  for (const Case& c : cases) {
    MXMLItem item("settings");
    item.SetAttribute(MString(c.attribute), MString(c.text));
    P loaded;
    loaded.InitEnum("Mode", "Mode", "", kModeNames, 3, 1, nullptr);
    LoadParameter(item, loaded, false);
    EXPECT_EQ(loaded.asEnum.index.Load(), c.index) << c.attribute << "=" << c.text;
    EXPECT_EQ(loaded.asEnum.loadedByName, c.byName) << c.text;
  }
  // Wide texts compare without case and accents too; a null name reads as
  // empty text.
  const char* const withNull[] = {"Default", nullptr, "Tape 2"};
  struct WideCase {
    const char16_t* text;
    int32_t index;
  } wideCases[] = {{u"TAPE 2", 2}, {u"T\u00e2pe 2", 2}, {u"D\u00c9FAULT", 0}, {u"", 1}, {u"Tape", 0}};
  // The default is 0 here, so index 1 can only come from empty text matching the null name. "Tape"
  // has no entry in this list and falls back to 0.
  for (const WideCase& c : wideCases) {
    MXMLItem item("settings");
    item.SetAttribute(MString("parameterModeEnum"), MString(c.text));
    P loaded;
    loaded.InitEnum("Mode", "Mode", "", withNull, 3, 0, nullptr);
    LoadParameter(item, loaded, false);
    EXPECT_EQ(loaded.asEnum.index.Load(), c.index) << testing::PrintToString(MString(c.text));
  }
  MXMLItem empty("settings");
  P loaded;
  loaded.InitEnum("Mode", "Mode", "", kModeNames, 3, 1, nullptr);
  // Set away from the default 1, to show that loading an item with neither attribute puts the
  // default back.
  loaded.asEnum.index = 0;
  LoadParameter(empty, loaded, false);
  EXPECT_EQ(loaded.asEnum.index.Load(), 1);
}

TEST(MPluginParameterStorageTest, IntegerAndSwitchTextsReadTheirLeadingDigits) {
  struct Case {
    const char* text;
    int32_t integer;  // range 5 to 20
    uint8_t state;
  } cases[] = {
      {"12abc", 12, 1}, {"-", 5, 0}, {"abc", 5, 0}, {"256", 20, 0}, {"257", 20, 1}, {"-7", 5, 1}, {"9", 9, 1},
  };
  // Text without leading digits reads as 0, which the integer's range lifts to 5. The switch
  // follows the low byte of the number: 256 is 0x100 and gives 0, 257 gives 1, and -7 has the low
  // byte 0xF9 and also gives 1.
  for (const Case& c : cases) {
    MXMLItem item("settings");
    item.SetAttribute(MString("parameterCount"), MString(c.text));
    item.SetAttribute(MString("parameterOn"), MString(c.text));
    P integer;
    integer.type = P::TypeInteger;
    integer.key = "Count";
    integer.asInteger.minimum = 5;
    integer.asInteger.maximum = 20;
    LoadParameter(item, integer, false);
    EXPECT_EQ(integer.asInteger.value.Load(), c.integer) << c.text;
    P boolean;
    boolean.type = P::TypeBool;
    boolean.key = "On";
    LoadParameter(item, boolean, false);
    EXPECT_EQ(boolean.asBool.state.Load(), c.state) << c.text;
  }
}

TEST(MPluginParameterStorageTest, EveryTypeRoundTripsAndNoneOrActionsWriteNothing) {
  std::atomic<bool> groupSwitch{true};
  P records[6];
  records[0].type = P::TypeInteger;
  records[0].key = "Steps";
  records[0].asInteger.minimum = -100;
  records[0].asInteger.maximum = 100;
  records[0].asInteger.value = -42;
  records[1].type = P::TypeBool;
  records[1].key = "Bypass";
  records[1].asBool.state = 1;
  // The group's state lives outside its record, which reads and writes it through the address
  // given here; the switch must outlive the records that name it.
  records[2].InitGroup("Sync", "", false, "sync", &groupSwitch);
  records[3].type = P::TypeText;
  records[3].key = "Label";
  records[3].text = "a <b> & \"c\"";
  records[4].key = "Nothing";
  records[5].type = P::TypeAction;
  records[5].key = "Button";
  MXMLItem item("settings");
  for (const P& record : records) SaveParameter(item, record, false);
  // Six records give four attributes; the one whose type was never set and the action leave none.
  EXPECT_EQ(item.GetAttributeCount(), 4);
  EXPECT_EQ(Attribute(item, "parameterSteps"), MString("-42"));
  EXPECT_EQ(Attribute(item, "parameterBypass"), MString("1"));
  EXPECT_EQ(Attribute(item, "parametersync"), MString("1"));

  // Everything is moved off the saved values first, so the checks after loading pass only if each
  // value was really read back.
  records[0].asInteger.value = 0;
  records[1].asBool.state = 0;
  groupSwitch = false;
  records[3].text.Clear();
  for (P& record : records) LoadParameter(item, record, false);
  EXPECT_EQ(records[0].asInteger.value.Load(), -42);
  EXPECT_EQ(records[1].asBool.state.Load(), 1);
  EXPECT_TRUE(groupSwitch.load());
  EXPECT_EQ(records[3].text, MString("a <b> & \"c\""));

  P noSwitch;
  noSwitch.InitGroup("Main", "", false, "main", nullptr);
  MXMLItem other("settings");
  SaveParameter(other, noSwitch, false);
  EXPECT_EQ(other.GetAttributeCount(), 0);
}

TEST(MPluginParameterStorageTest, StoredNumberTextsArePrintfsTexts) {
  // "%.12g" turns to an exponent once the decimal exponent reaches 12: 1e11 is written as
  // 100000000000 and 1e12 as 1e+12. 9.999999999999999 has 16 digits and rounds up to 10, one digit
  // more before the point, and negative zero keeps its sign as -0.
  const double floats[] = {0.0,     -0.0,
                           1.0,     -1.0,
                           9.0,     -9.0,
                           10.0,    -10.0,
                           0.5,     2.30102999566398,
                           1e-7,    3e15,
                           1e12,    1e11,
                           9.5,     9.999999999999999,
                           -0.0008, HUGE_VAL};
  for (const double v : floats) {
    char text[64];
    std::snprintf(text, sizeof text, "%.12g", v);
    EXPECT_EQ(StoredFloatText(v), MString(text)) << text;
  }
  // INT64_MIN has no positive counterpart in 64 bits, so its digits cannot be had by negating it
  // as a signed number. 9 and 10 sit on both sides of the change in length.
  const int64_t integers[] = {-10, -9, -1, 0, 1, 9, 10, INT64_MIN, INT64_MAX};
  for (const int64_t v : integers) {
    char text[64];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
    EXPECT_EQ(StoredIntegerText(v), MString(text)) << text;
  }
}

TEST(MPluginParameterStorageTest, OneNameBufferServesManyRecordsAndKeepsSavedNames) {
  P records[3];
  records[0].InitFloat("Long", "LongerKeyName", "", 0.0, 1.0, 0.0, "", nullptr);
  records[1].InitEnum("Mode", "Mode", "", kModeNames, 3, 1, nullptr);
  records[2].InitFloat("X", "x", "", 0.0, 1.0, 0.0, "", nullptr);
  records[0].asFloat.value = 0.25;
  records[1].asEnum.index = 2;
  records[2].asFloat.value = 0.75;
  MXMLItem item("settings");
  // The longest key comes first: a shorter name built in the same buffer must not keep its tail,
  // and the names already in the item must not change when the buffer is written again.
  MString buffer;
  for (const P& record : records) SaveParameter(item, record, false, buffer);
  ASSERT_EQ(item.GetAttributeCount(), 3);
  const char* const names[] = {"parameterLongerKeyName", "parameterModeEnum", "parameterx"};
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(item.GetAttributeAt(i).name, MString(names[i]));

  // Loads through one buffer, the enumeration's old index among them.
  item.RemoveAttribute(MString("parameterModeEnum"));
  // With only the old attribute present, the enumeration needs both of its names,
  // parameterModeEnum and parameterMode, from the one buffer; the record after it must still get
  // its own name.
  item.SetAttribute(MString("parameterMode"), MString("0"));
  P loaded[3];
  loaded[0].InitFloat("Long", "LongerKeyName", "", 0.0, 1.0, 0.0, "", nullptr);
  loaded[1].InitEnum("Mode", "Mode", "", kModeNames, 3, 1, nullptr);
  loaded[2].InitFloat("X", "x", "", 0.0, 1.0, 0.0, "", nullptr);
  for (P& record : loaded) LoadParameter(item, record, false, buffer);
  EXPECT_EQ(loaded[0].asFloat.value.Load(), 0.25);
  EXPECT_EQ(loaded[1].asEnum.index.Load(), 0);
  EXPECT_EQ(loaded[2].asFloat.value.Load(), 0.75);
}

TEST(MParameterStorageNamesTest, SavesWhatRecordByRecordSavingLeavesAndFollowsKeyChanges) {
  P records[5];
  records[0].InitFloat("B", "b", "", 0.0, 2.0, 0.0, "", nullptr);
  records[1].InitFloat("A", "A", "", 0.0, 2.0, 0.0, "", nullptr);
  records[2].InitFloat("a", "a", "", 0.0, 2.0, 0.0, "", nullptr);  // "A" without case
  records[3].InitGroup("G", "", false, "g", nullptr);              // no switch: nothing
  records[4].InitEnum("Mode", "Mode", "", kModeNames, 3, 1, nullptr);
  records[0].asFloat.value = 0.5;
  records[1].asFloat.value = 1.0;
  records[2].asFloat.value = 2.0;
  records[4].asEnum.index = 2;
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  auto pairs = [](const MXMLItem& item) {
    Pairs out;
    for (int32_t i = 0; i < item.GetAttributeCount(); ++i)
      out.emplace_back(vellisant::test::ToUtf8(item.GetAttributeAt(i).name),
                       vellisant::test::ToUtf8(item.GetAttributeAt(i).value));
    return out;
  };
  auto pair = [](const char* name, const char* value) {
    return std::make_pair(vellisant::test::ToUtf8(MString(name)), vellisant::test::ToUtf8(MString(value)));
  };
  // The first spelling of a name with the last record's value.
  const Pairs expected = {pair("parameterA", "2"), pair("parameterb", "0.5"), pair("parameterModeEnum", "Tape 2")};
  // Attributes come out sorted by name without regard to case, so the order is A, b, ModeEnum
  // whatever the order of the records. Records 1 and 2 share a name: record 1 gives the spelling
  // parameterA, record 2, which comes later, the value 2.
  MParameterStorageNames names;
  MXMLItem empty("settings");
  names.Save(empty, records, 5);
  EXPECT_EQ(pairs(empty), expected);
  MXMLItem filled("settings");
  // An attribute that is already there stays, and "b" sorts before the names that begin with
  // "parameter".
  filled.SetAttribute(MString("b"), MString("x"));
  names.Save(filled, records, 5);
  Pairs withOther = expected;
  withOther.insert(withOther.begin(), pair("b", "x"));
  EXPECT_EQ(pairs(filled), withOther);

  // A new value is written, also one that only its sign tells apart.
  struct Step {
    double value;
    const char* text;
  } steps[] = {{0.0, "0"}, {-0.0, "-0"}, {0.25, "0.25"}, {0.25, "0.25"}, {1.0 / 3.0, "0.333333333333"}};
  // One names object serves all steps. 0.0 == -0.0 holds, so a text kept from the step before
  // could not be reused on equality alone: "0" must become "-0". The repeated 0.25 covers a value
  // that did not change.
  for (const Step& step : steps) {
    records[0].asFloat.value = step.value;
    MXMLItem again("settings");
    names.Save(again, records, 5);
    EXPECT_EQ(again.GetAttributeOrDefault(MString("parameterb"), MString()), MString(step.text)) << step.text;
  }

  records[0].asFloat.value = 0.5;
  // A changed key and a changed type both alter the attribute name, parameterb to parameterc and
  // parameterModeEnum to parameterMode, so names kept from the earlier saves no longer fit.
  records[0].key = "c";
  records[4].InitFloat("Mode", "Mode", "", 0.0, 1.0, 0.0, "", nullptr);
  records[4].asFloat.value = 0.125;
  MXMLItem changed("settings");
  names.Save(changed, records, 5);
  EXPECT_EQ(pairs(changed),
            (Pairs{pair("parameterA", "2"), pair("parameterc", "0.5"), pair("parameterMode", "0.125")}));
}

TEST(MParameterStorageNamesTest, LoadsByTheKeptNamesAndOldEnumerationIndexesLeaveThemWhole) {
  P records[2];
  records[0].InitFloat("Rate", "rate", "", 0.0, 1.0, 0.5, "", nullptr);
  records[1].InitEnum("Mode", "Mode", "", kModeNames, 3, 1, nullptr);
  MParameterStorageNames names;
  MXMLItem old("settings");
  // The key is "rate"; the lookup takes the attribute in capitals, and the old enumeration index 2
  // is read because parameterModeEnum is missing.
  old.SetAttribute(MString("parameterRATE"), MString("0.25"));
  old.SetAttribute(MString("parameterMode"), MString("2"));
  names.Load(old, records, 2);
  EXPECT_EQ(records[0].asFloat.value.Load(), 0.25);
  EXPECT_EQ(records[1].asEnum.index.Load(), 2);
  EXPECT_EQ(records[1].asEnum.loadedByName, 0);

  MXMLItem current("settings");
  current.SetAttribute(MString("parameterModeEnum"), MString("Default"));
  // The first load went to the old name parameterMode for the enumeration. The same object must
  // now find parameterModeEnum again.
  names.Load(current, records, 2);
  EXPECT_EQ(records[0].asFloat.value.Load(), 0.5);  // missing: the default
  EXPECT_EQ(records[1].asEnum.index.Load(), 0);
  EXPECT_EQ(records[1].asEnum.loadedByName, 1);
}

// A load of all records finds each name where a lookup of that one name
// finds it: names missing, in other case or accents, among unknown ones,
// read twice or more (then the one the lookup finds), records whose names
// are the same, group switches, texts, and enumerations by name or by their
// old index. The item is left remembering what the last lookup found.
TEST(MParameterStorageNamesTest, LoadsWhatRecordByRecordLoadingFinds) {
  const char* const documents[] = {
      R"(<s parameterA="0.5" parameterb="1.5" parameterg="1" parameterModeEnum="Tape" parameterrate="0.25"/>)",
      R"(<s parameterb="1.5" parameterrate="0.75"/>)",
      R"(<s aaa="1" parameterA="0.5" parameterA0="2" parameterMode="2" parameterrat="1" parameterrate2="1" zz="0"/>)",
      R"(<s PARAMETERA="1.25" parameterB="0.125" PARAMETERMODEENUM="tape 2" parameterRATE="0.5"/>)",
      R"(<s parameterrate="0.125" parameterb="0.5" parameterrate="0.875" parameterA="2"/>)",
      R"(<s parameterRate="0.25" parameterrate="0.5" parameterA="1" parameterModeEnum="Default" parameterMode="1"/>)",
      R"(<s parameterA="1" parameterA="0.25" parameterA="1.5" parameterg="0" parameterg="1"/>)",
      R"(<s parameterA="1" parameterA="0.25" parameterAa="1.5" parameterb="0.5" parametert="x" parametert="y"/>)",
      R"(<s parameterRÂTE="0.125" parameterâ="0.75" parameterB="0.5" parametert="some text" parameterZ="1"/>)",
      R"(<s parameterb="0.5" parameterb="0.25" parameterb="1" parameterModeEnum="Tape" parameterrate="0.5"/>)",
      R"(<s parameterA="0.5" parameterb="1" parameterrate="0.25" parameterrate="0.125" parameterrate="1"/>)",
      R"(<s parameterModeEnum="nothing" parameterModeEnum="Tape" parametert=""/>)",
      R"(<s/>)",
  };
  constexpr int32_t kCount = 8;
  // Each way of loading has its own group switch, since the records only point to it and a shared
  // one would be compared with itself.
  std::atomic<bool> switches[2] = {false, false};
  // Several records answer to one attribute. With PARAMETERA="1.25" record 4 reads 1.25 in its
  // range of 0 to 2, while record 7, whose key compares equal without the accent, is limited to 1.
  auto declare = [](P* records, std::atomic<bool>& groupSwitch) {
    records[0].InitFloat("Rate", "rate", "", 0.0, 1.0, 0.5, "", nullptr);
    records[1].InitFloat("B", "b", "", 0.0, 2.0, 1.0, "", nullptr);
    records[2].InitEnum("Mode", "Mode", "", kModeNames, 3, 1, nullptr);
    records[3].InitGroup("G", "", false, "g", &groupSwitch);
    records[4].InitFloat("A", "A", "", 0.0, 2.0, 0.0, "", nullptr);
    records[5].InitFloat("Rate too", "RATE", "", 0.0, 1.0, 0.0, "", nullptr);  // the name of record 0
    records[6].type = P::TypeText;
    records[6].key = "t";
    records[7].InitFloat("Hat", MString(u"\u00e2"), "", 0.0, 1.0, 0.125, "", nullptr);  // the name of record 4
  };
  // GetAttribute gives the value the last lookup found and throws when there is none, so the
  // exception becomes a text that can be compared.
  auto remembered = [](const MXMLItem& item) {
    try {
      return item.GetAttribute();
    } catch (const MException&) {
      return MString("<none>");
    }
  };
  // Kept across all documents, so that anything wrongly carried over from one item would show as a
  // difference in the next.
  MParameterStorageNames names;
  for (const char* document : documents) {
    // Two items from the same text are needed because lookups change what an item remembers.
    MXMLItem itemAll("s");
    MXMLItem itemOne("s");
    for (MXMLItem* item : {&itemAll, &itemOne})
      ASSERT_TRUE(item->LoadText(reinterpret_cast<const uint8_t*>(document), std::strlen(document))) << document;
    P all[kCount];
    P one[kCount];
    declare(all, switches[0]);
    declare(one, switches[1]);
    names.Load(itemAll, all, kCount);
    MString buffer;
    for (P& record : one) LoadParameter(itemOne, record, false, buffer);
    for (int32_t i : {0, 1, 4, 5, 7})
      EXPECT_EQ(all[i].asFloat.value.Load(), one[i].asFloat.value.Load()) << document << " record " << i;
    EXPECT_EQ(all[2].asEnum.index.Load(), one[2].asEnum.index.Load()) << document;
    EXPECT_EQ(all[2].asEnum.loadedByName, one[2].asEnum.loadedByName) << document;
    EXPECT_EQ(switches[0].load(), switches[1].load()) << document;
    EXPECT_EQ(all[6].text, one[6].text) << document;
    EXPECT_EQ(remembered(itemAll), remembered(itemOne)) << document;
  }
}

TEST(MPluginParameterStorageTest, GroupModeDropsTrailingDigitsAndBlanks) {
  struct Case {
    const char* key;
    const char* plain;
    const char* group;
  } cases[] = {{"rate2", "parameterrate2", "parameterrate"},
               {"Gain3", "parameterGain3", "parameterGain"},
               {"Band 12 ", "parameterBand 12 ", "parameterBand"},
               {"x2y", "parameterx2y", "parameterx2y"},
               {"", "parameter", "parameter"}};
  // Blanks and digits are dropped from the end until another character is met: "Band 12 " loses
  // the blank, then 12, then the next blank. In "x2y" the 2 is not at the end and stays. Numbered
  // keys such as Gain1 and Gain2 thus share one name.
  for (const Case& c : cases) {
    P record;
    record.key = c.key;
    EXPECT_EQ(GetParameterAttributeName(record, false), MString(c.plain));
    EXPECT_EQ(GetParameterAttributeName(record, true), MString(c.group));
  }
}

// Other names around the old ones (each holding "7", "<empty>" for the
// empty name) do not hide them; the item is left remembering what a lookup
// of "parametersynclength_" finds.
TEST(MPluginParameterStorageTest, TheLegacySyncLengthIsOffsetAndLimited) {
  struct Case {
    const char* old;         // "parametersynclength", or null
    const char* underscore;  // "parametersynclength_", or null
    int32_t index;
    bool found;
    const char* others = "";  // names separated by blanks
  } cases[] = {{"5", nullptr, 9, true},
               {"5", "5", 8, true},
               {nullptr, "0", 3, true},
               {"20", nullptr, 14, true},
               {"-10", nullptr, 0, true},
               {nullptr, nullptr, 6, false},
               {"99999999999999999999", nullptr, 14, true},
               {nullptr, "2", 5, true, "parametersynclength1 parametersynclength__Enum"},
               {nullptr, nullptr, 6, false, "parametersync parametersynclength1 parametersynclength__Enum zz"},
               {nullptr, nullptr, 10, true, "aaa ParameterSyncLength_"},
               {"3", nullptr, 7, true, "parametersynclength0 parametersynclength_a"},
               {nullptr, nullptr, 6, false, "<empty> parametersyncphase"},
               {nullptr, nullptr, 6, false, "parametersynclength__Enum"}};
  // The stored number is raised by 4 under the name without the underscore and by 3 under the one
  // with it, which wins when both exist: "5" gives 9 alone and 8 with both. The result is limited
  // to 0 to 14, so 20 ends at 14 and -10 at 0. When nothing is found, the 6 set beforehand stays.
  for (const Case& c : cases) {
    MXMLItem item("settings");
    if (c.old != nullptr) item.SetAttribute(MString("parametersynclength"), MString(c.old));
    if (c.underscore != nullptr) item.SetAttribute(MString("parametersynclength_"), MString(c.underscore));
    // The names are 8-bit texts kept where they lie: in `others`, blanks
    // made ends.
    std::string others = c.others;
    std::replace(others.begin(), others.end(), ' ', '\0');
    for (size_t at = 0; at < others.size(); at += std::strlen(others.c_str() + at) + 1) {
      const char* name = others.c_str() + at;
      item.SetAttribute(std::strcmp(name, "<empty>") == 0 ? MString() : MString(name), MString("7"));
    }
    // Something remembered before, which a failed lookup forgets.
    if (item.GetAttributeCount() > 0) {
      ASSERT_TRUE(item.HasAttribute(item.GetAttributeAt(item.GetAttributeCount() - 1).name));
    }
    // Asked before the call under test, because that call does its own lookups and changes what
    // the item remembers.
    const MString expectedRemembered = item.GetAttributeOrDefault(MString("parametersynclength_"), MString("<none>"));
    MAudioPluginHostSync sync;
    sync.lengthRecord->asEnum.index = 6;
    EXPECT_EQ(LoadLegacySyncLength(sync, item), c.found) << c.others;
    EXPECT_EQ(sync.lengthRecord->asEnum.index.Load(), c.index) << (c.old ? c.old : "-") << " " << c.others;
    MString remembered("<none>");
    try {
      remembered = item.GetAttribute();
    } catch (const MException&) {
    }
    EXPECT_EQ(remembered, expectedRemembered) << c.others;
  }
}

// --- the plug-in's storage operations ---------------------------------------------

class StoringPlugin : public MPlugin {
 public:
  // Two groups: the heading at 0 has records 1 and 2, the heading at 3 has record 4. The first
  // heading has neither key nor switch and so writes nothing itself.
  StoringPlugin() {
    records[0].InitGroup("Main", "", false, "", nullptr);
    records[1].InitFloat("Gain", "Gain1", "", 0.0, 2.0, 1.0, "", nullptr);
    records[2].InitEnum("Mode", "Mode1", "", kModeNames, 3, 0, nullptr);
    records[3].InitGroup("Advanced", "", false, "adv", &advanced);
    records[4].InitFloat("Delay", "Delay1", "", 0.0, 1.0, 0.0, "", nullptr);
    info.parameters = records;
    info.parameterCount = 5;
  }
  // The overrides write their steps to `log`, whose order the tests compare. Mode 0 is loading,
  // and the item is kept to check that it is the one given to Save.
  void StoreState(MXMLStoreContext& context) override {
    log.push_back(context.mode == 0 ? "load state" : "save state");
    EXPECT_NE(context.current, nullptr);
    stateItem = context.current;
  }
  void AfterLoad() override { log.push_back("after load"); }
  void Recalculate() override { log.push_back("recalculate"); }
  void ResetParameterRamps() override {
    log.push_back("reset ramps");
    // The base version must still run: it sets the previous values that the round trip checks
    // after loading.
    MPlugin::ResetParameterRamps();
  }

  std::atomic<bool> advanced{false};
  P records[5];
  std::vector<std::string> log;
  MXMLItem* stateItem = nullptr;
};

int64_t RecordingHostCallback(void* host, int32_t command, MPluginCallArgs&) {
  static_cast<std::vector<int32_t>*>(host)->push_back(command);
  return 0;
}

TEST(MPluginStorageTest, SaveAndLoadRoundTripTheRecordsAndTheExtraState) {
  StoringPlugin plugin;
  plugin.records[1].asFloat.value = 0.1;
  plugin.records[2].asEnum.index = 2;
  MXMLItem item("settings");
  EXPECT_FALSE(plugin.Save(item));
  EXPECT_EQ(plugin.stateItem, &item);
  EXPECT_EQ(Attribute(item, "parameterGain1"), MString("0.1"));
  EXPECT_EQ(Attribute(item, "parameterMode1Enum"), MString("Tape 2"));

  StoringPlugin loaded;
  loaded.records[4].asFloat.value = 0.75;
  // The item holds Delay1 as 0. Loading must replace the 0.75, and resetting the ramps must bring
  // the previous value along, or a ramp would start from the stale 0.5.
  loaded.records[4].asFloat.previousValue = 0.5;
  EXPECT_FALSE(loaded.Load(item));
  EXPECT_EQ(loaded.records[1].asFloat.value.Load(), 0.1);
  EXPECT_EQ(loaded.records[2].asEnum.index.Load(), 2);
  EXPECT_EQ(loaded.records[4].asFloat.value.Load(), 0.0);
  EXPECT_EQ(loaded.records[4].asFloat.previousValue.Load(), 0.0);
  // The extra state is loaded before the plug-in recalculates, and the ramps are reset last, so
  // that they start from the loaded values.
  EXPECT_EQ(loaded.log, (std::vector<std::string>{"load state", "after load", "recalculate", "reset ramps"}));
}

TEST(MPluginStorageTest, ALoadWhoseLockCannotBeHadKeepsTheRecordsItRead) {
  StoringPlugin plugin;
  vellisant::test::RefusingLock refusing;
  // The records are read before the lock is asked for. When the lock is refused, Load throws with
  // the new Gain already in place, and none of the logged steps has run.
  plugin.lockRef = &refusing;
  MXMLItem item("settings");
  item.SetAttribute(MString("parameterGain1"), MString("1.5"));
  try {
    plugin.Load(item);
    FAIL() << "no exception";
  } catch (const MException& e) {
    EXPECT_EQ(e.GetMessage(), MString("Could not acquire mutex."));
  }
  EXPECT_EQ(plugin.records[1].asFloat.value.Load(), 1.5);
  EXPECT_TRUE(plugin.log.empty());
}

TEST(MPluginStorageTest, AGroupIsItsHeadingAndMembersUnderTrimmedNames) {
  StoringPlugin plugin;
  plugin.records[1].asFloat.value = 0.5;
  plugin.advanced = true;
  MXMLItem item("preset");
  // A group runs from its heading to the record before the next heading, here records 1 and 2. The
  // trailing digit of Mode1 goes before "Enum" is added, which gives parameterModeEnum.
  plugin.SaveParameterGroup(0, item);
  EXPECT_EQ(item.GetAttributeCount(), 2);  // the heading has no switch: Gain and Mode
  EXPECT_EQ(Attribute(item, "parameterGain"), MString("0.5"));
  EXPECT_EQ(Attribute(item, "parameterModeEnum"), MString("Default"));

  MXMLItem second("preset");
  plugin.SaveParameterGroup(3, second);
  EXPECT_EQ(Attribute(second, "parameteradv"), MString("1"));
  EXPECT_EQ(Attribute(second, "parameterDelay"), MString("0"));
  EXPECT_EQ(second.GetAttributeCount(), 2);
  MXMLItem none("preset");
  plugin.SaveParameterGroup(5, none);
  plugin.SaveParameterGroup(-1, none);
  EXPECT_EQ(none.GetAttributeCount(), 0);

  // Loading the first group's preset: the trimmed names reach records 1 and
  // 2, the host hears that all parameters changed.
  StoringPlugin target;
  std::vector<int32_t> hostCommands;
  target.SetHost(&hostCommands, &RecordingHostCallback);
  // Loading a group touches only parameters, so no "load state" is logged, though the steps that
  // follow a load all run and the host is told once.
  target.LoadParameterGroup(0, item);
  EXPECT_EQ(target.records[1].asFloat.value.Load(), 0.5);
  EXPECT_EQ(target.log, (std::vector<std::string>{"after load", "recalculate", "reset ramps"}));
  EXPECT_EQ(hostCommands, std::vector<int32_t>{MPlugin::HostCommandAllParametersChanged});
  target.log.clear();
  target.LoadParameterGroup(9, item);  // nothing to read, the rest still runs
  EXPECT_EQ(target.log.size(), 3u);
}

}  // namespace
