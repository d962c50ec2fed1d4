/*
 * Checks how a host's tempo and position drive a synchronised phase. The length and type records
 * give a factor, and ApplyHostTime combines that factor with the host's time to set the caller's
 * increment and phase. The factor is kept apart from the records, so it has to be recomputed after
 * an index changes, by UpdateSyncRate or by a load through Store. The records are reached through
 * pointers, which InitializeParameters turns to the owner's. Saving and loading go through XML
 * attributes, where the length is stored as its index minus 7.
 */
#include "plugin/MAudioPluginHostSync.h"
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using P = MPluginParameter;

MString Attribute(const MXMLItem& item, const char* name) {
  return item.GetAttributeOrDefault(MString(name), MString("<absent>"));
}

// UpdateSyncRate has to follow the two writes: they change only the indices, and a new object's
// factor is 0 until it is computed.
MAudioPluginHostSync& Set(MAudioPluginHostSync& sync, int32_t length, int32_t type) {
  sync.lengthRecord->asEnum.index = length;
  sync.typeRecord->asEnum.index = type;
  sync.UpdateSyncRate();
  return sync;
}

TEST(MAudioPluginHostSyncTest, ANewObjectIsOffAtAQuarterNoteWithAQuarterTurnPhase) {
  MAudioPluginHostSync sync;
  EXPECT_FALSE(sync.enabled.load());
  EXPECT_EQ(sync.factor.Load(), 0.0);
  EXPECT_EQ(sync.lengthRecord, &sync.ownLength);
  EXPECT_EQ(sync.lengthRecord->asEnum.index.Load(), 9);
  EXPECT_EQ(sync.typeRecord->asEnum.index.Load(), 0);
  EXPECT_EQ(sync.GetSyncPhase(), 0.25);
  EXPECT_EQ(sync.ownLength.flags.Load(), P::kDefaultFlags);
  sync.phaseRecord = nullptr;
  EXPECT_EQ(sync.GetSyncPhase(), 0.0);
}

TEST(MAudioPluginHostSyncTest, TheFactorIsThePowerOfTwoOfTheLengthTimesTheType) {
  // The factor is 2^(length - 7) times 1, 1.5, 4/3 or 1.25 for types 0 to 3, so length 9 with type
  // 1 gives 4 x 1.5 = 6. A type outside that range multiplies by 1: length 8 with type 5 stays at
  // 2.
  struct Case {
    int32_t length, type;
    double factor;
  } cases[] = {
      {9, 1, 4.0 * 1.5},   {0, 2, 1.0 / 128.0 * 1.3333333333333333}, {14, 0, 128.0}, {7, 3, 1.25}, {8, 5, 2.0},
      {3, -1, 1.0 / 16.0},
  };
  for (const Case& c : cases) {
    MAudioPluginHostSync sync;
    EXPECT_DOUBLE_EQ(Set(sync, c.length, c.type).factor.Load(), c.factor) << c.length << "," << c.type;
  }
}

TEST(MAudioPluginHostSyncTest, HostTimeSetsTheIncrementAndLocksThePhaseToThePosition) {
  MAudioPluginHostSync sync;
  Set(sync, 9, 1);  // factor 6
  sync.enabled = true;
  MPluginProcessingInfo time;
  time.tempo = 120.0;
  time.position = -1.0;
  double phase = 0.7;
  double increment = 0.0;
  sync.ApplyHostTime(time, phase, increment, 48000.0);
  // A whole note lasts 240 / tempo seconds, so tempo / (rate x 240) is the part of it that one
  // sample covers, and the factor is the number of cycles per whole note. Here 120 / 11520000 x 6
  // = 0.0000625.
  EXPECT_DOUBLE_EQ(increment, 120.0 / (48000.0 * 240.0) * 6.0);
  EXPECT_NEAR(increment, 0.0000625, 1e-18);
  EXPECT_EQ(phase, 0.7);  // no position: the phase runs on

  Set(sync, 9, 0);  // factor 4
  time.position = 3.0;
  sync.ApplyHostTime(time, phase, increment, 48000.0);
  EXPECT_DOUBLE_EQ(phase, 0.25);  // frac(0.25 + 3 x 4 x 0.25)
  time.position = 2.1;
  sync.ComputeSyncedPhase(time, phase, increment, 48000.0);
  // The position counts quarter notes, hence the second 0.25: 0.25 + 2.1 x 4 x 0.25 = 2.35, of
  // which the fraction 0.35 is kept.
  const double expected = 0.25 + 2.1 * 4.0 * 0.25;
  EXPECT_DOUBLE_EQ(phase, expected - std::floor(expected));

  // A negative tempo, and after it a disabled sync, must leave the caller's phase and increment
  // exactly as they were passed in.
  phase = 0.5;
  increment = 0.125;
  time.tempo = -1.0;
  sync.ApplyHostTime(time, phase, increment, 48000.0);
  EXPECT_EQ(phase, 0.5);
  EXPECT_EQ(increment, 0.125);
  time.tempo = 90.0;
  sync.enabled = false;
  sync.ApplyHostTime(time, phase, increment, 48000.0);
  EXPECT_EQ(phase, 0.5);
  EXPECT_EQ(increment, 0.125);
}

TEST(MAudioPluginHostSyncTest, InitializeParametersDeclaresTheOwnersFourRecords) {
  MAudioPluginHostSync sync;
  sync.enabled = true;
  P records[4];
  records[3].flags.Clear(P::FlagRandomizable);
  sync.InitializeParameters(records[0], records[1], records[2], records[3], MString("2"));
  EXPECT_EQ(sync.groupRecord, &records[0]);
  EXPECT_EQ(sync.phaseRecord, &records[3]);

  EXPECT_EQ(records[0].type, P::TypeGroup);
  EXPECT_EQ(records[0].name, MString("Synchronization"));
  EXPECT_EQ(records[0].key, MString("sync2"));
  EXPECT_EQ(records[0].asGroup.groupSwitch, &sync.enabled);
  EXPECT_EQ(records[0].asGroup.defaultState, 1);
  EXPECT_EQ(records[0].flags.Load() & P::kBesidePreviousFlags, 0u);
  for (int32_t columns : records[0].modeColumns) EXPECT_EQ(columns, 3);

  EXPECT_EQ(records[1].type, P::TypeEnum);
  EXPECT_EQ(records[1].key, MString("synclength__2"));
  EXPECT_EQ(records[1].asEnum.count, 15);
  EXPECT_EQ(records[1].asEnum.index.Load(), 9);
  // The names give the cycle's length in whole notes, the inverse of the factor: index 9 has
  // factor 4 and reads "1 / 4", index 0 has factor 1/128 and reads "128".
  EXPECT_EQ(records[1].GetEnumName(9), MString("1 / 4"));
  EXPECT_EQ(records[1].GetEnumName(0), MString("128"));
  EXPECT_EQ(records[1].GetEnumName(14), MString("1 / 128"));

  EXPECT_EQ(records[2].key, MString("synctype2"));
  EXPECT_EQ(records[2].asEnum.count, 4);
  EXPECT_EQ(records[2].GetEnumName(1), MString("Triplets"));

  EXPECT_EQ(records[3].type, P::TypeFloat);
  EXPECT_EQ(records[3].name, MString("Phase"));
  EXPECT_EQ(records[3].key, MString("syncphase2"));
  EXPECT_EQ(records[3].asFloat.maximum, 1.0);
  EXPECT_EQ(records[3].asFloat.value.Load(), 0.25);
  EXPECT_EQ(records[3].converter, &ConvertPhaseParameter);
  EXPECT_FALSE(records[3].HasFlag(P::FlagRandomizable));  // flags stay the owner's
  EXPECT_EQ(records[3].help, MString("<name>Phase</name> defines phase offset of the to-host synchronization."));
}

TEST(MAudioPluginHostSyncTest, ThePhaseConverterShowsDegreesAndReadsThem) {
  P record;
  record.InitFloat("Phase", "syncphase", "", 0.0, 1.0, 0.25, "", &ConvertPhaseParameter);
  MString text;
  // An empty last argument asks for the text of the current value, 0.25 x 360 = 90 degrees. A
  // filled one is read as degrees into the record, 180 / 360 = 0.5, and leaves the text empty.
  ConvertPhaseParameter(text, record, MString());
  EXPECT_EQ(text, MString(u"90\u00B0 (25.0%)"));
  ConvertPhaseParameter(text, record, MString("180"));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(record.asFloat.value.Load(), 0.5);
  ConvertPhaseParameter(text, record, MString("90"));
  EXPECT_EQ(record.asFloat.value.Load(), 0.25);
  ConvertPhaseParameter(text, record, MString("inf"));
  EXPECT_EQ(record.asFloat.value.Load(), 0.25);
}

TEST(MAudioPluginHostSyncTest, StoreWritesOnlyWhatDiffersFromTheDefaults) {
  MAudioPluginHostSync sync;
  Set(sync, 7, 0);
  MXMLItem item("Sync");
  item.SetAttribute(MString("Enabled"), MString("1"));  // stale values go
  item.SetAttribute(MString("Type"), MString("2"));
  item.SetAttribute(MString("Phase"), MString("0.5"));
  MXMLStoreContext save(1, &item);
  sync.Store(save);
  EXPECT_EQ(item.GetAttributeCount(), 1);
  EXPECT_EQ(Attribute(item, "Length"), MString("0"));

  sync.enabled = true;
  Set(sync, 11, 1);
  sync.phaseRecord->asFloat.value = 0.1;
  sync.Store(save);
  EXPECT_EQ(Attribute(item, "Enabled"), MString("1"));
  EXPECT_EQ(Attribute(item, "Length"), MString("4"));
  EXPECT_EQ(Attribute(item, "Type"), MString("1"));
  EXPECT_EQ(Attribute(item, "Phase"), MString("0.1"));

  MAudioPluginHostSync loaded;
  // A context made with 0 loads, one made with 1 saves. Loading also refreshes the factor: 2^(11 -
  // 7) x 1.5 = 24.
  MXMLStoreContext load(0, &item);
  loaded.Store(load);
  EXPECT_TRUE(loaded.enabled.load());
  EXPECT_EQ(loaded.lengthRecord->asEnum.index.Load(), 11);
  EXPECT_EQ(loaded.typeRecord->asEnum.index.Load(), 1);
  EXPECT_EQ(loaded.GetSyncPhase(), 0.1);
  EXPECT_DOUBLE_EQ(loaded.factor.Load(), 16.0 * 1.5);

  sync.phaseRecord = nullptr;  // without a phase record the phase is left alone
  MXMLItem noPhase("Sync");
  noPhase.SetAttribute(MString("Phase"), MString("0.75"));
  MXMLStoreContext saveNoPhase(1, &noPhase);
  sync.Store(saveNoPhase);
  EXPECT_EQ(Attribute(noPhase, "Phase"), MString("0.75"));
}

TEST(MAudioPluginHostSyncTest, LoadingLimitsLengthAndTypeAndDefaultsWhatIsAbsent) {
  // The stored length is raised by 7 and held to 0 to 14, so "99" gives 14. The type is held to 0
  // to 3, but the phase is not limited: 1.5 and -0.25 come through. Text without a leading number
  // counts as 0, "2y" reads as 2, and "nan" gives the default 0.25. An absent length gives index
  // 7, not the 9 of a new object.
  struct Case {
    const char* length;
    const char* type;
    const char* phase;
    int32_t lengthIndex, typeIndex;
    double phaseValue;
  } cases[] = {
      {nullptr, nullptr, nullptr, 7, 0, 0.25}, {"-7", "3", "1.5", 0, 3, 1.5}, {"7", "9", "-0.25", 14, 3, -0.25},
      {"99", "-1", "nan", 14, 0, 0.25},        {"x", "2y", "abc", 7, 2, 0.0},
  };
  for (const Case& c : cases) {
    MXMLItem item("Sync");
    if (c.length != nullptr) item.SetAttribute(MString("Length"), MString(c.length));
    if (c.type != nullptr) item.SetAttribute(MString("Type"), MString(c.type));
    if (c.phase != nullptr) item.SetAttribute(MString("Phase"), MString(c.phase));
    MAudioPluginHostSync sync;
    // Switched on first, so that the missing Enabled attribute is seen to switch it off.
    sync.enabled = true;
    MXMLStoreContext load(0, &item);
    sync.Store(load);
    EXPECT_FALSE(sync.enabled.load());
    EXPECT_EQ(sync.lengthRecord->asEnum.index.Load(), c.lengthIndex) << (c.length ? c.length : "-");
    EXPECT_EQ(sync.typeRecord->asEnum.index.Load(), c.typeIndex);
    EXPECT_EQ(sync.GetSyncPhase(), c.phaseValue);
  }
}

}  // namespace
