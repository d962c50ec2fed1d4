/*
 * Checks how the reset settings travel between the processor's fields and XML attributes through a
 * single Store call, whose direction comes from the context it is given. Saving starts from fields
 * and compares the resulting attribute list. Loading starts from attributes and compares fields,
 * and two tests join both directions, one directly on an item and one through serialized text.
 * Values equal to their defaults are left out when saving, so loading must turn a missing
 * attribute back into its default.
 */
#include "dsp/midi/MMIDIResetProcessor.h"
#include "streams/MMemoryStream.h"
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using vellisant::test::ToUtf8;

class Settings : public MMIDIResetProcessor {
 public:
  void Reset() override {}
};

// Copies the attributes in index order, so comparing the result checks order and also exposes
// extra or leftover entries.
std::vector<std::pair<std::string, std::string>> Attributes(const MXMLItem& item) {
  std::vector<std::pair<std::string, std::string>> out;
  for (int32_t i = 0; i < item.GetAttributeCount(); ++i)
    out.emplace_back(ToUtf8(item.GetAttributeAt(i).name), ToUtf8(item.GetAttributeAt(i).value));
  return out;
}

// The 1 passed to the context makes Store write the fields into the item; Load passes 0 to read
// them back.
void Save(Settings& settings, MXMLItem& item) {
  MXMLStoreContext context(1, &item);
  settings.Store(context);
}

void Load(Settings& settings, MXMLItem& item) {
  MXMLStoreContext context(0, &item);
  settings.Store(context);
}

// Every field differs from its default, so a save has to write all eleven attributes.
Settings NonDefault() {
  Settings s;
  s.resetEnabled = true;
  s.onNoteOn = false;
  s.noteOnOnlyFirst = true;
  s.onNoteOff = true;
  s.noteOffOnlyLast = true;
  s.minVelocity = 0.25;
  s.maxVelocity = 0.75;
  s.channel = 3;
  s.minNote = 10;
  s.maxNote = 100;
  s.phase = 1.0 / 3.0;
  return s;
}

TEST(MMIDIResetSettingsTest, DefaultsWriteNothingAndRemoveStaleAttributes) {
  MXMLItem item(MString("MIDIReset"));
  item.SetAttribute("Enabled", "1");
  // Stored as "Phase" but removed here as "phase", so removing stale entries ignores case too.
  // "Other" is not a setting and must stay.
  item.SetAttribute("phase", "0.5");
  item.SetAttribute("Other", "kept");
  Settings defaults;
  Save(defaults, item);
  EXPECT_EQ(Attributes(item), (std::vector<std::pair<std::string, std::string>>{{"Other", "kept"}}));
}

TEST(MMIDIResetSettingsTest, ChangedValuesAreWrittenAsTheirTexts) {
  MXMLItem item(MString("MIDIReset"));
  Settings s = NonDefault();
  Save(s, item);
  // Attributes are kept in name order.
  EXPECT_EQ(Attributes(item), (std::vector<std::pair<std::string, std::string>>{
                                  {"Channel", "3"},
                                  {"Enabled", "1"},
                                  {"MaxNote", "100"},
                                  {"MaxVelocity", "0.75"},
                                  {"MinNote", "10"},
                                  {"MinVelocity", "0.25"},
                                  {"NoteOff", "1"},
                                  {"NoteOffOnlyLast", "1"},
                                  {"NoteOn", "0"},
                                  {"NoteOnOnlyFirst", "1"},
                                  {"Phase", "0.333333333333"},
                              }));
}

TEST(MMIDIResetSettingsTest, RoundTripRestoresEverySetting) {
  MXMLItem item(MString("MIDIReset"));
  Settings saved = NonDefault();
  // 0.125 is exact in twelve digits, so plain equality holds below. The 1/3 from NonDefault would
  // come back as 0.333333333333, about 3.3e-13 too small.
  saved.phase = 0.125;
  Save(saved, item);
  Settings loaded;
  Load(loaded, item);
  EXPECT_EQ(loaded.resetEnabled, saved.resetEnabled);
  EXPECT_EQ(loaded.onNoteOn, saved.onNoteOn);
  EXPECT_EQ(loaded.noteOnOnlyFirst, saved.noteOnOnlyFirst);
  EXPECT_EQ(loaded.onNoteOff, saved.onNoteOff);
  EXPECT_EQ(loaded.noteOffOnlyLast, saved.noteOffOnlyLast);
  EXPECT_EQ(loaded.minVelocity, saved.minVelocity);
  EXPECT_EQ(loaded.maxVelocity, saved.maxVelocity);
  EXPECT_EQ(loaded.channel, saved.channel);
  EXPECT_EQ(loaded.minNote, saved.minNote);
  EXPECT_EQ(loaded.maxNote, saved.maxNote);
  EXPECT_EQ(loaded.phase, saved.phase);
}

TEST(MMIDIResetSettingsTest, SettingsSurviveTheXMLText) {
  MXMLItem document(MString("Modulator"));
  Settings saved = NonDefault();
  saved.minVelocity = 0.1;
  Save(saved, *document.GetOrAddSubItem("MIDIReset"));
  MMemoryStream stream;
  document.Save(stream, true, "utf-8");
  // Saving leaves the stream position behind the written text, so it is rewound before reading.
  stream.Seek(0, 0);
  MXMLItem reread{MString()};
  ASSERT_TRUE(reread.Load(stream));
  // GetSubItem below takes no name and relies on this lookup having selected the child; the
  // assertion stops the test before a missing one is dereferenced.
  ASSERT_TRUE(reread.HasSubItem("midireset"));
  Settings loaded;
  Load(loaded, *reread.GetSubItem());
  EXPECT_TRUE(loaded.resetEnabled);
  EXPECT_FALSE(loaded.onNoteOn);
  EXPECT_EQ(loaded.minVelocity, 0.1);  // 12 digits give the double back
  EXPECT_EQ(loaded.maxNote, 100);
  EXPECT_NEAR(loaded.phase, 1.0 / 3.0, 1e-12);
}

TEST(MMIDIResetSettingsTest, MissingAttributesLoadAsDefaults) {
  MXMLItem item(MString("MIDIReset"));
  item.SetAttribute("enabled", "1");  // names match without regard to case
  Settings s = NonDefault();
  // Differs from the attribute's "1", so the true expected below can only come from loading. The
  // other fields start off their defaults to show that loading overwrites them.
  s.resetEnabled = false;
  Load(s, item);
  Settings defaults;
  EXPECT_TRUE(s.resetEnabled);
  EXPECT_EQ(s.onNoteOn, defaults.onNoteOn);
  EXPECT_EQ(s.noteOnOnlyFirst, defaults.noteOnOnlyFirst);
  EXPECT_EQ(s.onNoteOff, defaults.onNoteOff);
  EXPECT_EQ(s.noteOffOnlyLast, defaults.noteOffOnlyLast);
  EXPECT_EQ(s.minVelocity, 0.0);
  EXPECT_EQ(s.maxVelocity, 1.0);
  EXPECT_EQ(s.channel, 0);
  EXPECT_EQ(s.minNote, 0);
  EXPECT_EQ(s.maxNote, 127);
  EXPECT_EQ(s.phase, 0.0);
}

TEST(MMIDIResetSettingsTest, LoadingNeverFailsOnBadTexts) {
  MXMLItem item(MString("MIDIReset"));
  item.SetAttribute("Enabled", "256");  // taken as a byte: 0
  item.SetAttribute("NoteOn", "yes");
  item.SetAttribute("MinNote", "abc");
  item.SetAttribute("MaxNote", "-5x");
  item.SetAttribute("MinVelocity", "");
  item.SetAttribute("MaxVelocity", " 0.5e0junk");
  item.SetAttribute("Channel", "99");  // no range check: simply matches no channel
  Settings s;
  s.resetEnabled = true;
  Load(s, item);
  EXPECT_FALSE(s.resetEnabled);
  // The default is true, so unreadable text counts as 0 rather than as a missing attribute.
  EXPECT_FALSE(s.onNoteOn);
  EXPECT_EQ(s.minNote, 0);
  // Parsing keeps the leading number and drops the rest: "-5x" gives -5, and " 0.5e0junk" gives
  // 0.5 after skipping the space.
  EXPECT_EQ(s.maxNote, -5);
  EXPECT_EQ(s.minVelocity, 0.0);
  EXPECT_EQ(s.maxVelocity, 0.5);
  EXPECT_EQ(s.channel, 99);
}

}  // namespace
