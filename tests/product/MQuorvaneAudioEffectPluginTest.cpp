#include "dsp/equalizer/graphs/MAreasGraphSettings.h"
#include "host/MHostStateDocument.h"
#include "plugin/MAudioPluginAdapter.h"
#include "product/MQuorvaneAudioEffectPlugin.h"
#include "product/MStyleConfiguration.h"
#include "streams/MMemoryStream.h"
#include "streams/MZLibStream.h"
#include "streams/module/MModuleInstance.h"
#include "streams/xml/MClipboard.h"
#include "support/AllocationCounter.h"
#include "support/HostileFiles.h"
#include "support/MStringPrinting.h"
#include "support/TempHome.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using Product = MQuorvaneAudioEffectPlugin;

// The document text of an element (compact form).
std::string Text(const MXMLItem& item) {
  MMemoryStream stream;
  item.Save(stream, true, MString("utf-8"));
  std::string text(static_cast<std::size_t>(stream.GetSize()), '\0');
  stream.Seek(0, MStream::kFromBeginning);
  stream.Read(reinterpret_cast<uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
  return text;
}

// Counts what the plug-in sends to its host.
class CountingHost : public MAudioPluginAdapter {
 public:
  void SendAutomation(int32_t, double) override { ++automations; }
  void SendBypassAutomation(bool) override {}
  void GenerateMIDIEvent(int32_t, const uint8_t (&)[4]) override {}
  void ReportLatency() override {}
  bool ChangeEditorSize(const MVector2DT<int32_t>&) override { return false; }
  int automations = 0;
};

class ProductTest : public vellisant::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    MCreateModuleInstance();
    ASSERT_NE(GetModuleInstance(), nullptr);
    GetModuleInstance()->SetName("Vellisant");
    plugin.reset(static_cast<Product*>(Product::CreateProductPluginObject()));
    // The tests do the deferred work themselves, at the moments they choose.
    plugin->GetUpdateThread().RequestStop();
    plugin->GetUpdateThread().WaitForEnd(MSynchronizer::kWaitForever);
    plugin->hostAdapter = &host;
    plugin->SetSampleRate(48000.0);
    plugin->SetBlockSize(256);
    plugin->SetChannels(2, 2);
    plugin->InitProcessing();
  }
  void TearDown() override {
    plugin.reset();
    MClipboard::SetProvider(nullptr);
    DeleteModuleInstance();
    TempHome::TearDown();
  }

  std::string Saved() {
    MXMLItem root{MString("settings")};
    MXMLStoreContext context(1, &root);
    plugin->Store(context);
    return Text(root);
  }
  void Load(const std::string& document) {
    MMemoryStream stream;
    stream.Write(reinterpret_cast<const uint8_t*>(document.data()), static_cast<int32_t>(document.size()));
    stream.Seek(0, MStream::kFromBeginning);
    MXMLItem root{MString("settings")};
    ASSERT_TRUE(root.Load(stream));
    MXMLStoreContext context(0, &root);
    plugin->Store(context);
  }
  // What StoreSettings writes of the live settings.
  std::string Live() {
    MXMLItem root{MString("settings")};
    MXMLStoreContext context(1, &root);
    plugin->StoreSettings(context);
    return Text(root);
  }
  // The state document as the host gets it, inflated.
  std::string Document() {
    MMemoryStream packed;
    SaveStateDocument(*plugin, packed);
    packed.Seek(0, MStream::kFromBeginning);
    MZLibStream zlib;
    zlib.Open(&packed, false, 100);
    std::string text;
    uint8_t piece[4096];
    for (int32_t n; (n = zlib.Read(piece, int32_t(sizeof piece))) > 0;) text.append(reinterpret_cast<char*>(piece), n);
    zlib.Close();
    return text;
  }
  // LoadStateDocument's answer for the document, compressed as a host has it.
  bool LoadState(const std::string& document) {
    MMemoryStream text;
    text.Write(reinterpret_cast<const uint8_t*>(document.data()), static_cast<int32_t>(document.size()));
    text.Seek(0, MStream::kFromBeginning);
    MXMLItem root{MString("settings")};
    EXPECT_TRUE(root.Load(text));
    MMemoryStream packed;
    root.SaveCompressed(packed, MString("utf-8"));
    packed.Seek(0, MStream::kFromBeginning);
    return LoadStateDocument(*plugin, packed);
  }
  std::string Slot(int32_t slot) {
    MXMLItem tree{MString("settings")};
    plugin->CopySlot(slot, tree);
    return Text(tree);
  }
  void ProgramChange(uint8_t program) {
    const uint8_t message[3] = {0xC0, program, 0};
    plugin->ProcessMIDIEvent(0, message, 3);
  }

  CountingHost host;
  std::unique_ptr<Product> plugin;
};

}  // namespace

TEST_F(ProductTest, AfterInitializeEverySlotHoldsTheInitialSettingsAndSlotAIsNotStored) {
  EXPECT_EQ(plugin->pluginName, MString("Vellisant"));
  EXPECT_EQ(plugin->makerName, MString("Quorvane"));
  EXPECT_EQ(plugin->editorSize[0], 650);
  EXPECT_EQ(plugin->editorSize[1], 0);
  // The editor is asked to be that wide at least.
  EXPECT_EQ(plugin->minimumEditorSize.x, 650);
  EXPECT_EQ(plugin->minimumEditorSize.y, 0);
  EXPECT_EQ(plugin->pluginPresets.GetId(), MString("Vellisant"));
  EXPECT_TRUE(plugin->automationCompatibilityMode);  // "1" when the configuration has none
  EXPECT_EQ(plugin->defaultEditorMode, MAudioPlugin::Knobs);
  EXPECT_EQ(plugin->inputChannelNames.GetCount(), 4);
  EXPECT_EQ(plugin->GetCurrentSlot(), 0);
  EXPECT_EQ(plugin->GetPreviousSlot(), -1);

  MXMLItem root{MString("settings")};
  MXMLStoreContext context(1, &root);
  plugin->Store(context);
  ASSERT_TRUE(root.HasAttribute(MString("PresetIndex")));
  EXPECT_EQ(root.GetAttribute(), MString("0"));
  EXPECT_FALSE(root.HasSubItem(MString("Preset0")));
  const std::string initial = Slot(0);
  for (int32_t i = 1; i < 8; ++i) {
    const MString name = MString("Preset") + MString::FromInteger(i);
    ASSERT_TRUE(root.HasSubItem(name)) << i;
    MXMLItem copy{MString("settings")};
    copy.Assign(*root.GetSubItem());
    copy.name = MString("settings");
    EXPECT_EQ(Text(copy), initial) << i;
  }
}

TEST_F(ProductTest, LoadingKeepsWhatTheDocumentLeavesOut) {
  Load(R"(<settings upsampling="4" hqupsampling="0" AGC="1" PresetIndex="3"/>)");
  EXPECT_EQ(plugin->GetUpsamplingFactor(), 4);
  EXPECT_EQ(plugin->upsamplingFactor, 4);
  EXPECT_FALSE(plugin->highQualityUpsampling);
  EXPECT_TRUE(plugin->outputGainAnalysis);
  EXPECT_EQ(plugin->GetCurrentSlot(), 3);
  EXPECT_EQ(plugin->GetSelectedSlot(), 3);

  // No "PresetIndex", "upsampling" or "AGC": kept; no "hqupsampling": on.
  Load(R"(<settings/>)");
  EXPECT_EQ(plugin->GetCurrentSlot(), 3);
  EXPECT_EQ(plugin->GetUpsamplingFactor(), 4);
  EXPECT_TRUE(plugin->outputGainAnalysis);
  EXPECT_TRUE(plugin->highQualityUpsampling);

  // Stored values outside the ranges: the factor limited, the slot kept.
  Load(R"(<settings upsampling="99" PresetIndex="12"/>)");
  EXPECT_EQ(plugin->GetUpsamplingFactor(), 16);
  EXPECT_EQ(plugin->GetCurrentSlot(), 3);
  Load(R"(<settings upsampling="-5" PresetIndex="-1"/>)");
  EXPECT_EQ(plugin->GetUpsamplingFactor(), 1);
  EXPECT_EQ(plugin->GetCurrentSlot(), 3);
}

TEST_F(ProductTest, AProgramChangeIsOnlyRecordedOnTheAudioThreadAndSwitchedLater) {
  // Program 10 selects C (10 modulo 8); nothing is allocated for it.
  {
    vellisant::test::AllocationCounter allocations;
    ProgramChange(10);
    EXPECT_EQ(allocations.Allocations(), 0);
  }
  EXPECT_EQ(plugin->GetPendingSlot(), 2);
  EXPECT_EQ(plugin->GetCurrentSlot(), 0);
  EXPECT_EQ(host.automations, 0);

  EXPECT_TRUE(plugin->ServicePendingSlotChange());
  EXPECT_EQ(plugin->GetCurrentSlot(), 2);
  EXPECT_EQ(plugin->GetPreviousSlot(), 0);
  EXPECT_EQ(plugin->GetPendingSlot(), -1);
  EXPECT_EQ(host.automations, plugin->GetParameterCount());
  EXPECT_FALSE(plugin->ServicePendingSlotChange());

  // A change to the current slot changes nothing and sends nothing.
  host.automations = 0;
  ProgramChange(2);
  plugin->ServiceDeferredWork();
  EXPECT_EQ(plugin->GetCurrentSlot(), 2);
  EXPECT_EQ(plugin->GetPreviousSlot(), 0);
  EXPECT_EQ(host.automations, 0);

  // Program 8 selects A again, done by the update work.
  ProgramChange(8);
  plugin->ProcessUpdate();
  EXPECT_EQ(plugin->GetCurrentSlot(), 0);
}

TEST_F(ProductTest, SwitchingAToBToARestoresTheSettingsOfA) {
  plugin->effectState.rampState.sinc = 1;
  const std::string a = Live();
  plugin->SetSelectedSlot(1);
  plugin->OnChangePreset();
  EXPECT_EQ(plugin->GetCurrentSlot(), 1);
  EXPECT_EQ(plugin->effectState.rampState.sinc.Load(), 0);
  EXPECT_EQ(Slot(0), a);
  plugin->SetSelectedSlot(0);
  plugin->OnChangePreset();
  EXPECT_EQ(plugin->effectState.rampState.sinc.Load(), 1);
  EXPECT_EQ(Live(), a);
}

// The state document writes each stored slot as it was last written only
// while the slot stays the same: after every way a slot changes, it is what
// a document of copies of the slot trees holds.
TEST_F(ProductTest, TheStateDocumentHoldsEverySlotAsItIsNow) {
  EXPECT_EQ(Document(), Saved());
  EXPECT_EQ(Document(), Saved());
  // A's settings go into slot A on the switch to B; A is then stored.
  plugin->effectState.rampState.sinc = 1;
  plugin->SetSelectedSlot(1);
  plugin->OnChangePreset();
  const std::string withA = Document();
  EXPECT_EQ(withA, Saved());
  EXPECT_NE(withA.find("<Preset0 "), std::string::npos);
  // B becomes E without a load: B is stored, with what it held.
  plugin->MakeSlotCurrentKeepingSettings(4);
  EXPECT_EQ(Document(), Saved());
  plugin->effectState.rampState.synchronizePhase = 1;
  plugin->SaveLiveSettingsIntoCurrentSlot();
  plugin->MakeSlotCurrentKeepingSettings(0);
  const std::string withE = Document();
  EXPECT_EQ(withE, Saved());
  EXPECT_NE(withE, withA);
  // A load that changes one stored slot, then loads of the same document.
  std::string changed = withE;
  const size_t slot = changed.find("<Preset6 BandCount=\"3\"");
  ASSERT_NE(slot, std::string::npos);
  changed[slot + 20] = '4';
  for (int i = 0; i < 2; ++i) {
    Load(changed);
    const std::string loaded = Document();
    EXPECT_EQ(loaded, Saved());
    EXPECT_NE(loaded.find("<Preset6 BandCount=\"4\""), std::string::npos);
  }
  Load(withE);
  EXPECT_EQ(Document(), withE);
  // A program change switches slots through a load of the slot's tree.
  ProgramChange(3);
  plugin->ServiceDeferredWork();
  ASSERT_EQ(plugin->GetCurrentSlot(), 3);
  EXPECT_EQ(Document(), Saved());
  plugin->MakeSlotCurrentKeepingSettings(5);
  EXPECT_EQ(Document(), Saved());
}

// A host's state repeats the slots' elements of the save it came from;
// they load as the slots they are, and a slot the state changes (in one
// unit) still becomes what the state says, also when the state goes back.
TEST_F(ProductTest, AStateLoadTakesEverySlotItHoldsWhetherRepeatedOrChanged) {
  plugin->effectState.rampState.sinc = 1;
  plugin->SetSelectedSlot(1);
  plugin->OnChangePreset();
  const std::string saved = Document();
  // A slot's tree as it is stored, under whatever root name it has.
  auto slot6 = [&] {
    MXMLItem tree{MString("settings")};
    plugin->CopySlot(6, tree);
    tree.name = MString("slot");
    return Text(tree);
  };
  const std::string before = slot6();
  std::string changed = saved;
  const size_t at = changed.find("<Preset6 BandCount=\"3\"");
  ASSERT_NE(at, std::string::npos);
  changed[at + 20] = '4';
  const std::string* const states[] = {&saved, &changed, &saved, &saved};
  for (const std::string* state : states) {
    ASSERT_TRUE(LoadState(*state));
    EXPECT_EQ(Document(), *state);
    EXPECT_EQ(Document(), Saved());
    EXPECT_EQ(slot6().find("BandCount=\"4\"") != std::string::npos, state == &changed);
    if (state == &saved) {
      EXPECT_EQ(slot6(), before);
    }
    EXPECT_EQ(plugin->GetCurrentSlot(), 1);
  }
}

// A stored slot whose tree cannot be written fails the whole save, as it
// did when slots were copied, rather than giving a document without it.
TEST_F(ProductTest, AStoredSlotThatCannotBeWrittenFailsTheSave) {
  Load(R"(<settings PresetIndex="0"><Preset3><1st/></Preset3></settings>)");
  MMemoryStream packed;
  try {
    SaveStateDocument(*plugin, packed);
    ADD_FAILURE() << "the save succeeded";
  } catch (const MException& e) {
    EXPECT_EQ(vellisant::test::ToUtf8(e.GetMessage()), "Invalid XML name (1st).");
  }
  EXPECT_EQ(packed.GetSize(), 0);
}

// The text with the first `from` after the last `anchor` replaced by `to`
// (the live settings follow the slots' elements).
std::string ReplacedAfter(std::string text, const std::string& anchor, const std::string& from, const std::string& to) {
  const size_t at = text.find(from, text.rfind(anchor));
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A state that parses but fails deep inside (a shape entry of the third
// band without its value) after the slots, the up-sampling and the first
// band have loaded leaves every setting as it was before, the slots, the
// current slot and the shapes included.
TEST_F(ProductTest, AStateThatFailsPartWayLeavesTheSettingsOfBefore) {
  plugin->effectState.rampState.sinc = 1;
  plugin->SetSelectedSlot(1);
  plugin->OnChangePreset();
  plugin->MakeSlotCurrentKeepingSettings(4);
  const std::string live = "</Preset7>";
  ASSERT_TRUE(LoadState(ReplacedAfter(Document(), live, "Mode=\"Normal\" Smoothness=\"0\" value=\"5\"",
                                      "Mode=\"Normal\" Smoothness=\"0.5\" value=\"3\"")));
  const std::string before = Document();
  ASSERT_NE(before.find("Smoothness=\"0.5\" value=\"3\"", before.rfind(live)), std::string::npos);
  ASSERT_NE(before.find("<Preset0 "), std::string::npos);
  ASSERT_EQ(plugin->GetCurrentSlot(), 4);

  std::string bad = ReplacedAfter(before, "<settings", " upsampling=\"1\"", " upsampling=\"4\"");
  bad = ReplacedAfter(bad, "<Preset6", "BandCount=\"3\"", "BandCount=\"4\"");
  bad = ReplacedAfter(bad, "PresetIndex=\"4\"", "PresetIndex=\"4\"", "PresetIndex=\"2\"");
  bad = ReplacedAfter(bad, "<band0", "parameterDepth=\"1\"", "parameterDepth=\"0.5\"");
  bad = ReplacedAfter(bad, "<band2", "parameterFeedback=\"0\"", "parameterFeedback=\"0.5\"");
  bad = ReplacedAfter(bad, "<band2", "StepItemCount=\"8\"/>", "StepItemCount=\"8\"><Item3/></Step>");
  EXPECT_FALSE(LoadState(bad));
  EXPECT_EQ(Document(), before);
  EXPECT_EQ(plugin->GetCurrentSlot(), 4);
  EXPECT_EQ(plugin->GetUpsamplingFactor(), 1);
  // A second failure, now from the state the first one went back to.
  EXPECT_FALSE(LoadState(bad));
  EXPECT_EQ(Document(), before);

  // The document does fail part-way: loaded by Store alone, it keeps what
  // came before the fault.
  Load(bad);
  EXPECT_EQ(plugin->GetUpsamplingFactor(), 4);
  EXPECT_NE(Document(), before);
}

// A memory stream that counts the bytes read from it.
class CountingStream : public MMemoryStream {
 public:
  int32_t Read(uint8_t* buffer, int32_t count) override {
    const int32_t n = MMemoryStream::Read(buffer, count);
    if (n > 0) bytesRead += n;
    return n;
  }
  int64_t bytesRead = 0;
};

TEST_F(ProductTest, AStateThatDoesNotBeginAsOneIsRefusedFromItsFirstBytes) {
  // Within the bound on what a state may hold, plain and compressed; the
  // text is random so that compression keeps it large.
  std::string text(4 << 20, ' ');
  uint32_t seed = 1;
  for (char& c : text) c = char('a' + ((seed = seed * 1664525u + 1013904223u) >> 28));
  std::string lines;
  while (lines.size() < text.size()) lines += std::string("G\x8fx\xda\xff\0\0", 7);
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  struct Case {
    const char* name;
    std::string document;
    bool compressed;
  };
  const Case cases[] = {
      {"text before any element", lines, false},
      {"a comment before the root", declaration + "<!--" + text + "-->\n<settings/>", false},
      {"another root", declaration + "<setting>" + text + "</setting>", true},
      {"text before the root, compressed", declaration + text + "<settings/>", true},
  };
  const std::string before = Document();
  for (const Case& c : cases) {
    CountingStream state;
    if (c.compressed) {
      MZLibStream zlib;
      zlib.Open(&state, true, 1);  // stored: as large as the text
      zlib.Write(reinterpret_cast<const uint8_t*>(c.document.data()), int32_t(c.document.size()));
      zlib.Terminate();
      zlib.Close();
    } else {
      state.Write(reinterpret_cast<const uint8_t*>(c.document.data()), int32_t(c.document.size()));
    }
    state.Seek(0, MStream::kFromBeginning);
    ASSERT_GT(state.GetSize(), int64_t{4} << 20) << c.name;
    EXPECT_FALSE(LoadStateDocument(*plugin, state)) << c.name;
    EXPECT_LT(state.bytesRead, 64 * 1024) << c.name;
    EXPECT_TRUE(Document() == before) << c.name;
  }
}

// As other XML writers write it: the declaration and values in apostrophes.
TEST_F(ProductTest, AStateWithValuesInApostrophesLoads) {
  std::string text = Document();
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
  ASSERT_EQ(text.compare(0, declaration.size(), declaration), 0);
  text.replace(0, declaration.size(), "<?xml version='1.0' encoding='utf-8'?>");
  const size_t mode = text.find("ChannelMode=\"Left + Right\"");
  ASSERT_NE(mode, std::string::npos);
  text.replace(mode, 26, "ChannelMode='Left'");
  MMemoryStream state;
  {
    MZLibStream zlib;
    zlib.Open(&state, true, 100);
    zlib.Write(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
    zlib.Terminate();
    zlib.Close();
  }
  state.Seek(0, MStream::kFromBeginning);
  ASSERT_TRUE(LoadStateDocument(*plugin, state));
  EXPECT_EQ(plugin->requestedChannelMode, 1);  // "Left"
}

// The element at a path of names below the item, or null.
MXMLItem* Below(MXMLItem& item, const std::string& path) {
  MXMLItem* at = &item;
  if (path.empty()) return at;
  for (size_t from = 0; at != nullptr && from <= path.size();) {
    const size_t to = std::min(path.find('/', from), path.size());
    at = at->HasSubItem(MString(path.substr(from, to - from).c_str())) ? at->GetSubItem() : nullptr;
    from = to + 1;
  }
  return at;
}

// Lists that a state fills hold no more than the most their editors make:
// the rest of a longer list is dropped, and the state loads.
TEST_F(ProductTest, AStatesListsAreLimitedToTheMostTheEditorsMake) {
  plugin->modulators[0].GetTarget(0).enabled = 1;
  plugin->multiParameters[0].GetTarget(0).enabled = 1;
  const struct {
    const char* list;  // the element holding the list
    const char* entry;
    int32_t stored;
    int32_t kept;
  } cases[] = {
      {"band0/shape/Envelope", "Point", 100000, MEnvelope::kMaxPoints},
      {"LFOs/LFO0/Signal/Operations/Transform", "Point", 9000, MEnvelope::kMaxPoints},
      {"LFOs/LFO0", "Parameter", 5000, MLFO::kMaxTargets},
      {"MultiParameters/MultiParameter0", "Parameter", 5000, MMultiParameter::kMaxTargets},
      {"LFOs/LFO0/Envelope/Advanced/SideChainEq/Areas", "Item", 1000, kMaxGraphAreas},
  };
  MXMLItem original{MString()};
  {
    MMemoryStream text;
    const std::string document = Document();
    text.Write(reinterpret_cast<const uint8_t*>(document.data()), int32_t(document.size()));
    text.Seek(0, MStream::kFromBeginning);
    ASSERT_TRUE(original.Load(text));
  }
  for (const auto& c : cases) {
    MXMLItem state{MString()};
    state.Assign(original);
    MXMLItem* list = Below(state, c.list);
    ASSERT_NE(list, nullptr) << c.list;
    // Points in the order an envelope keeps them, across its whole range.
    if (std::string(c.entry) == "Point") list->DeleteSubItems();
    for (int32_t i = 0; i < c.stored; ++i) {
      auto* entry = new MXMLItem(list, MString(c.entry));
      entry->SetDoubleAttribute(MString("x"), double(i) / c.stored);
      if (std::string(c.entry) == "Parameter") entry->SetAttribute(MString("ParameterName"), MString("Output gain"));
    }
    MMemoryStream packed;
    state.SaveCompressed(packed, MString("utf-8"));
    packed.Seek(0, MStream::kFromBeginning);
    ASSERT_TRUE(LoadStateDocument(*plugin, packed)) << c.list;
    MXMLItem saved{MString()};
    MMemoryStream text;
    const std::string document = Document();
    text.Write(reinterpret_cast<const uint8_t*>(document.data()), int32_t(document.size()));
    text.Seek(0, MStream::kFromBeginning);
    ASSERT_TRUE(saved.Load(text));
    MXMLItem* back = Below(saved, c.list);
    ASSERT_NE(back, nullptr) << c.list;
    int32_t count = 0;
    for (int32_t i = 0; i < back->GetSubItemCount(); ++i)
      count += back->GetSubItemAt(i)->GetName() == MString(c.entry) ? 1 : 0;
    EXPECT_EQ(count, c.kept) << c.list;
  }
}

// A stored slot's numbers that read as none finite are limited when the
// state loads, as the live slot's are, not kept as text until the slot is
// opened: an infinite feedback (range -1 to 1) gives 1, a depth of minus
// infinity (range -2 to 2) gives -2, and what is not a number gives a
// number in the range.
TEST_F(ProductTest, AStoredSlotsNumbersAreLimitedWhenTheStateLoads) {
  std::string state = Saved();
  ASSERT_TRUE(LoadState(state));
  const std::string live = Live();
  const size_t slot = state.find("<Preset2 ");
  ASSERT_NE(slot, std::string::npos);
  auto replace = [&](const std::string& from, const std::string& to) {
    const size_t at = state.find(from, slot);
    ASSERT_NE(at, std::string::npos) << from;
    ASSERT_LT(at, state.find("</Preset2>", slot)) << from;
    state.replace(at, from.size(), to);
  };
  replace("parameterFeedback=\"0\"", "parameterFeedback=\"inf\"");
  replace("parameterDepth=\"1\"", "parameterDepth=\"-Infinity\"");
  replace("parameterphasediff=\"0\"", "parameterphasediff=\"nan\"");
  replace("Gain0=\"0\"", "Gain0=\"NaN\"");
  replace("Pan1=\"0\"", "Pan1=\"1e999\"");
  ASSERT_TRUE(LoadState(state));

  MXMLItem tree{MString("settings")};
  plugin->CopySlot(2, tree);
  const auto value = [&](const char* path, const char* name) {
    MXMLItem* item = Below(tree, path);
    return item != nullptr ? MString::ToDouble(item->GetAttributeOrDefault(MString(name), MString("x"))) : -99.0;
  };
  EXPECT_EQ(value("band0", "parameterFeedback"), 1.0);
  EXPECT_EQ(value("band0", "parameterDepth"), -2.0);
  const double phase = value("band0", "parameterphasediff");
  EXPECT_TRUE(phase >= -1.0 && phase <= 1.0) << phase;
  EXPECT_TRUE(std::isfinite(value("", "Gain0")));
  EXPECT_TRUE(std::isfinite(value("", "Pan1")));
  std::string document = Document();
  for (char& c : document) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const char* text : {"=\"nan\"", "=\"inf\"", "=\"-infinity\"", "=\"1e999\""})
    EXPECT_EQ(document.find(text), std::string::npos) << text;
  // The live settings are the state's own, as without the damaged slot.
  EXPECT_EQ(Live(), live);
}

TEST_F(ProductTest, AStateLoadOvertakesARecordedProgramChange) {
  const std::string document = Saved();
  ProgramChange(5);
  Load(document);
  EXPECT_FALSE(plugin->ServicePendingSlotChange());
  EXPECT_EQ(plugin->GetCurrentSlot(), 0);
}

TEST_F(ProductTest, RandomizeKeepsOneUndoStep) {
  const std::string before = Live();
  // Shift without an undo step does nothing.
  plugin->OnRandomize(Product::kKeyShift);
  EXPECT_FALSE(plugin->IsRandomizeUndoAvailable());
  EXPECT_EQ(Live(), before);

  plugin->OnRandomize(Product::kKeyAlt);
  EXPECT_TRUE(plugin->IsRandomizeUndoAvailable());
  plugin->OnRandomize(Product::kKeyShift);
  EXPECT_FALSE(plugin->IsRandomizeUndoAvailable());
  EXPECT_EQ(Live(), before);
  plugin->OnRandomize(Product::kKeyShift);
  EXPECT_EQ(Live(), before);
}

TEST_F(ProductTest, CopyAndPasteGoThroughTheClipboard) {
  // Without a clipboard neither does anything.
  plugin->OnCopySettings();
  plugin->OnPasteSettings();

  MMemoryClipboard clipboard;
  MClipboard::SetProvider(&clipboard);
  // Paste with no data of the format loads nothing.
  plugin->effectState.rampState.sinc = 1;
  plugin->OnPasteSettings();
  EXPECT_EQ(plugin->effectState.rampState.sinc.Load(), 1);

  plugin->OnCopySettings();
  const std::string copied = Live();
  plugin->effectState.rampState.sinc = 0;
  plugin->OnPasteSettings();
  EXPECT_EQ(plugin->effectState.rampState.sinc.Load(), 1);
  EXPECT_EQ(Live(), copied);

  // Data of the format that is not XML loads nothing.
  const std::string junk = "not a document";
  clipboard.SetData(MClipboard::RegisterFormat(MString("MAudioPluginSettings")),
                    reinterpret_cast<const uint8_t*>(junk.data()), int32_t(junk.size()));
  plugin->effectState.rampState.sinc = 0;
  plugin->OnPasteSettings();
  EXPECT_EQ(plugin->effectState.rampState.sinc.Load(), 0);
}

TEST_F(ProductTest, TheStyleConfigurationFileAndItsDefaults) {
  const MString path = StyleConfigurationPath(*GetModuleInstance());
  auto expectDefaults = [](MXMLItem& configuration) {
    EXPECT_EQ(configuration.name, MString("StyleConfiguration"));
    EXPECT_EQ(configuration.GetAttributeOrDefault(MString("Style"), MString()), MString("Default (light)"));
    EXPECT_EQ(configuration.GetAttributeOrDefault(MString("maincolor0"), MString()), MString("506B87FF"));
    EXPECT_EQ(configuration.GetAttributeOrDefault(MString("maincolor1"), MString()), MString("0A09E8FF"));
    EXPECT_EQ(configuration.GetAttributeOrDefault(MString("maincolor2"), MString()), MString("EDA50BDC"));
    EXPECT_EQ(configuration.GetAttributeOrDefault(MString("maincolor3"), MString()), MString("1277E3A6"));
    EXPECT_EQ(configuration.GetAttributeCount(), 5);
  };
  {
    // Missing: the defaults, and nothing is written.
    MXMLItem configuration{MString("x")};
    EXPECT_FALSE(LoadStyleConfiguration(path, configuration));
    expectDefaults(configuration);
    EXPECT_TRUE(ReadFile(vellisant::test::ToUtf8(path)).empty());
  }
  {
    // Not well-formed: the defaults in memory, the file left as it is.
    const std::string broken = "<StyleConfiguration Style=\"Dark\"";
    std::ofstream(vellisant::test::ToUtf8(path), std::ios::binary) << broken;
    MXMLItem configuration{MString("x")};
    EXPECT_FALSE(LoadStyleConfiguration(path, configuration));
    expectDefaults(configuration);
    EXPECT_EQ(ReadFile(vellisant::test::ToUtf8(path)), broken);
  }
  // A FIFO, a device or a file far beyond any configuration: the defaults
  // at once, nothing read and nothing written.
  for (vellisant::test::HostileFile kind : vellisant::test::kHostileFiles) {
    SCOPED_TRACE(vellisant::test::NameOf(kind));
    const std::string file = vellisant::test::ToUtf8(path);
    vellisant::test::MakeHostileFile(file, kind);
    vellisant::test::ExpectEndsWithin(file, [&] {
      MXMLItem configuration{MString("x")};
      EXPECT_FALSE(LoadStyleConfiguration(path, configuration));
      expectDefaults(configuration);
    });
    std::filesystem::remove(file);
  }
  {
    // Written and read back with the size factors.
    MXMLItem configuration{MString("StyleConfiguration")};
    SetDefaultStyleConfiguration(configuration);
    configuration.SetAttribute(MString("Style"), MString("Default (dark)"));
    configuration.SetDoubleAttribute(MString("ResizeX"), 1.25);
    configuration.SetDoubleAttribute(MString("ResizeY"), 1.5);
    SaveStyleConfiguration(path, configuration);
    const std::string file = ReadFile(vellisant::test::ToUtf8(path));
    EXPECT_EQ(file.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << file;
    MXMLItem loaded{MString("x")};
    EXPECT_TRUE(LoadStyleConfiguration(path, loaded));
    EXPECT_EQ(loaded.GetAttributeOrDefault(MString("Style"), MString()), MString("Default (dark)"));
    EXPECT_EQ(loaded.GetAttributeOrDefault(MString("ResizeX"), MString()), MString("1.25"));
    EXPECT_EQ(loaded.GetAttributeOrDefault(MString("ResizeY"), MString()), MString("1.5"));
  }
  // The product reads it when the window system is first asked for.
  EXPECT_FALSE(plugin->InitializeMWindows());
  ASSERT_NE(plugin->GetStyleConfiguration(), nullptr);
  EXPECT_EQ(const_cast<MXMLItem*>(plugin->GetStyleConfiguration())->GetAttributeOrDefault(MString("Style"), MString()),
            MString("Default (dark)"));
}

// The file size limit stops the write part of the way, as a full disk does.
TEST_F(ProductTest, AStyleConfigurationWriteThatStopsHalfWayLeavesTheOldFile) {
  const MString path = StyleConfigurationPath(*GetModuleInstance());
  MXMLItem old{MString("StyleConfiguration")};
  SetDefaultStyleConfiguration(old);
  SaveStyleConfiguration(path, old);
  const std::string before = ReadFile(vellisant::test::ToUtf8(path));
  ASSERT_GT(before.size(), 64u);

  MXMLItem larger{MString("StyleConfiguration")};
  SetDefaultStyleConfiguration(larger);
  const std::string longName(4096, 'x');
  larger.SetAttribute(MString("Style"), MString::CreateCopy(longName.c_str()));
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = before.size() + 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  EXPECT_THROW(SaveStyleConfiguration(path, larger), MException);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(ReadFile(vellisant::test::ToUtf8(path)), before);
}
