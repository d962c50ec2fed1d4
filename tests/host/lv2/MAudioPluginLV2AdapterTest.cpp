// The LV2 adapter in the suite's process, around the product: the host's
// time objects reach the plug-in's transport, a moved control port reaches
// its parameter (and an unmoved one nothing) wherever the host keeps the
// ports, the enabled port bypasses,
// and what the plug-in sends comes out of the event port; a UI opened on
// a reopened session asks the host for its own size.

#include "display/offscreen/offscreen_backend.h"
#include "entry/ProductInstall.h"
#include "host/lv2/MAudioPluginLV2Adapter.h"
#include "host/lv2/MAudioPluginLV2AdapterEditor.h"
#include "host/lv2/MLV2PortTable.h"
#include "plugin/editor/MPluginEditorHalf.h"
#include "support/TempHome.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vellisant::test {
namespace {

LV2_URID MapURI(LV2_URID_Map_Handle handle, const char* uri) {
  auto& uris = *static_cast<std::map<std::string, uint32_t>*>(handle);
  return uris.emplace(uri, uint32_t(uris.size() + 1)).first->second;
}

class MAudioPluginLV2AdapterTest : public TempHome, public ::testing::WithParamInterface<uint32_t> {
 protected:
  static constexpr uint32_t kBlock = 256;

  void SetUp() override {
    TempHome::SetUp();
    InstallProduct();
    map_ = LV2_URID_Map{&uris_, &MapURI};
    mapFeature_ = LV2_Feature{LV2_URID__map, &map_};
    const LV2_Feature* features[] = {&mapFeature_, nullptr};
    const LV2_Descriptor* d = MAudioPluginLV2Adapter::GetDescriptor();
    handle_ = d->instantiate(d, 48000.0, "", features);
    ASSERT_NE(handle_, nullptr);
    adapter_ = MAudioPluginLV2Adapter::FromHandle(handle_);
    ASSERT_NE(adapter_, nullptr);
    const MLV2PortTable& ports = adapter_->GetPorts();
    controls_.resize(ports.GetPortCount());
    for (int32_t i = 0; i < ports.GetParameterCount(); ++i) {
      controls_[MLV2PortTable::kFirstParameter + uint32_t(i)] = float(ports.GetParameter(i).value);
      d->connect_port(handle_, MLV2PortTable::kFirstParameter + uint32_t(i),
                      &controls_[MLV2PortTable::kFirstParameter + uint32_t(i)]);
    }
    controls_[ports.GetEnabledPort()] = 1.0f;
    d->connect_port(handle_, ports.GetEnabledPort(), &controls_[ports.GetEnabledPort()]);
    d->connect_port(handle_, ports.GetLatencyPort(), &controls_[ports.GetLatencyPort()]);
    for (uint32_t p = 0; p < MLV2PortTable::kEventsIn; ++p) {
      audio_[p].assign(kBlock, 0.0f);
      d->connect_port(handle_, p, audio_[p].data());
    }
    d->connect_port(handle_, MLV2PortTable::kEventsIn, eventsIn_.data());
    d->connect_port(handle_, MLV2PortTable::kTimeIn, timeIn_.data());
    d->connect_port(handle_, MLV2PortTable::kEventsOut, eventsOut_.data());
    d->activate(handle_);
  }
  void TearDown() override {
    if (handle_ != nullptr) MAudioPluginLV2Adapter::GetDescriptor()->cleanup(handle_);
    TempHome::TearDown();
  }

  uint32_t Map(const char* uri) { return MapURI(&uris_, uri); }

  // One block, with the events the forge callback writes into the input
  // port given (the other one empty).
  template <class Events>
  void Run(Events&& events, uint32_t port = MLV2PortTable::kEventsIn) {
    for (std::vector<uint64_t>* buffer : {&eventsIn_, &timeIn_}) {
      const bool given = (buffer == &eventsIn_) == (port == MLV2PortTable::kEventsIn);
      LV2_Atom_Forge forge;
      lv2_atom_forge_init(&forge, &map_);
      lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(buffer->data()), buffer->size() * 8);
      LV2_Atom_Forge_Frame frame;
      lv2_atom_forge_sequence_head(&forge, &frame, 0);
      if (given) events(forge);
      lv2_atom_forge_pop(&forge, &frame);
    }
    auto* out = reinterpret_cast<LV2_Atom_Sequence*>(eventsOut_.data());
    out->atom.size = uint32_t(eventsOut_.size() - sizeof(LV2_Atom));
    out->atom.type = 0;
    MAudioPluginLV2Adapter::GetDescriptor()->run(handle_, kBlock);
  }
  void Run() {
    Run([](LV2_Atom_Forge&) {});
  }

  std::map<std::string, uint32_t> uris_;
  LV2_URID_Map map_{};
  LV2_Feature mapFeature_{};
  LV2_Handle handle_ = nullptr;
  MAudioPluginLV2Adapter* adapter_ = nullptr;
  std::vector<float> controls_;
  std::vector<float> audio_[MLV2PortTable::kEventsIn];
  std::vector<uint64_t> eventsIn_ = std::vector<uint64_t>(1024);
  std::vector<uint64_t> timeIn_ = std::vector<uint64_t>(1024);
  std::vector<uint64_t> eventsOut_ = std::vector<uint64_t>(8192);
};

// A host's time object, on either port that takes one: bar 3 (from 0) and
// beat 1.5 of 6/8 at 90 beats per minute of eighths, playing. In quarters:
// a bar of 3, so the bar starts at 9 and the position is 9.75; the tempo in
// quarters is 45.
using MAudioPluginLV2AdapterTimeTest = MAudioPluginLV2AdapterTest;

TEST_P(MAudioPluginLV2AdapterTimeTest, TheHostsTimeReachesTheTransport) {
  MAudioPlugin& p = adapter_->GetPlugin();
  ASSERT_TRUE(p.followsHostTime);
  Run(
      [&](LV2_Atom_Forge& forge) {
        lv2_atom_forge_frame_time(&forge, 0);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object(&forge, &object, 0, Map(LV2_TIME__Position));
        lv2_atom_forge_key(&forge, Map(LV2_TIME__bar));
        lv2_atom_forge_long(&forge, 3);
        lv2_atom_forge_key(&forge, Map(LV2_TIME__barBeat));
        lv2_atom_forge_float(&forge, 1.5f);
        lv2_atom_forge_key(&forge, Map(LV2_TIME__beatsPerBar));
        lv2_atom_forge_float(&forge, 6.0f);
        lv2_atom_forge_key(&forge, Map(LV2_TIME__beatUnit));
        lv2_atom_forge_int(&forge, 8);
        lv2_atom_forge_key(&forge, Map(LV2_TIME__beatsPerMinute));
        lv2_atom_forge_float(&forge, 90.0f);
        lv2_atom_forge_key(&forge, Map(LV2_TIME__speed));
        lv2_atom_forge_float(&forge, 1.0f);
        lv2_atom_forge_pop(&forge, &object);
      },
      GetParam());
  EXPECT_DOUBLE_EQ(p.ppqPosition, 9.75);
  EXPECT_DOUBLE_EQ(p.barStart, 9.0);
  EXPECT_DOUBLE_EQ(p.tempo, 45.0);
  EXPECT_EQ(p.timeSignatureNumerator, 6);
  EXPECT_EQ(p.timeSignatureDenominator, 8);
  // The jump from 0 is a locate, not a start (MHostTransport): the block
  // after it plays. It runs on by the block's length at the tempo given,
  // 256 frames of 48 kHz at 45 quarters a minute.
  Run();
  EXPECT_NEAR(p.ppqPosition, 9.75 + 256.0 / 48000.0 * 45.0 / 60.0, 1e-9);
  EXPECT_TRUE(p.playing);
}

INSTANTIATE_TEST_SUITE_P(Ports, MAudioPluginLV2AdapterTimeTest,
                         ::testing::Values(uint32_t(MLV2PortTable::kEventsIn), uint32_t(MLV2PortTable::kTimeIn)));

TEST_F(MAudioPluginLV2AdapterTest, AMovedPortReachesItsParameterAndAnUnmovedOneNothing) {
  MAudioPlugin& p = adapter_->GetPlugin();
  const MLV2PortTable& ports = adapter_->GetPorts();
  int32_t continuous = -1, stepped = -1;
  for (int32_t i = 0; i < ports.GetParameterCount() && (continuous < 0 || stepped < 0); ++i) {
    const MLV2PortTable::ControlPort& port = ports.GetParameter(i);
    if (continuous < 0 && port.steps == 0 && port.value < 0.5) continuous = i;
    if (stepped < 0 && port.steps >= 2 && port.value == 0.0) stepped = i;
  }
  ASSERT_GE(continuous, 0);
  ASSERT_GE(stepped, 0);
  // The plug-in's own value moved behind the ports' back (as a state load
  // does): ports that hold what they held change nothing.
  p.SetParameter(continuous, 0.9, false);
  Run();
  EXPECT_NEAR(p.GetParameter(continuous), 0.9, 1e-6);
  controls_[MLV2PortTable::kFirstParameter + uint32_t(continuous)] = 0.25f;
  controls_[MLV2PortTable::kFirstParameter + uint32_t(stepped)] = 2.0f;
  Run();
  EXPECT_NEAR(p.GetParameter(continuous), 0.25, 1e-6);
  EXPECT_NEAR(p.GetParameter(stepped), 2.0 / ports.GetParameter(stepped).steps, 1e-6);
  // Not a number is no value; the last one stays.
  controls_[MLV2PortTable::kFirstParameter + uint32_t(continuous)] = NAN;
  Run();
  EXPECT_NEAR(p.GetParameter(continuous), 0.25, 1e-6);
}

// Hosts keep the control values in one array, in an array of port records
// or each apart, and may connect a port elsewhere between blocks: a moved
// port reaches its parameter, its neighbours stay, and a value that is not
// a number is none, wherever the ports are.
TEST_F(MAudioPluginLV2AdapterTest, PortsAreReadWhereverTheHostKeepsThem) {
  MAudioPlugin& p = adapter_->GetPlugin();
  const MLV2PortTable& ports = adapter_->GetPorts();
  const int32_t n = ports.GetParameterCount();
  // Continuous and on no grid of the plug-in's: each takes the value given.
  const std::vector<int32_t>& grids = p.GetParameterValueGrids();
  std::vector<int32_t> continuous;
  for (int32_t i = 0; i < n; ++i)
    if (ports.GetParameter(i).steps == 0 && grids[size_t(i)] == 0 && ports.GetParameter(i).value < 0.5)
      continuous.push_back(i);
  ASSERT_GE(continuous.size(), 4u);
  const LV2_Descriptor* d = MAudioPluginLV2Adapter::GetDescriptor();
  struct Record {
    float value;
    uint32_t flags;
    double other;
  };
  enum Layout { kRecords, kBackwards, kOneMovedAway };
  for (const Layout layout : {kRecords, kBackwards, kOneMovedAway}) {
    SCOPED_TRACE(int(layout));
    std::vector<Record> records(size_t(n), Record{0.0f, 0u, 0.0});
    std::vector<float> backwards(static_cast<size_t>(n));
    float apart = 0.0f;
    const auto at = [&](int32_t i) -> float* {
      if (layout == kRecords) return &records[size_t(i)].value;
      if (layout == kBackwards) return &backwards[size_t(n - 1 - i)];
      return &controls_[MLV2PortTable::kFirstParameter + uint32_t(i)];
    };
    for (int32_t i = 0; i < n; ++i) {
      *at(i) = float(ports.GetParameter(i).value);
      d->connect_port(handle_, MLV2PortTable::kFirstParameter + uint32_t(i), at(i));
    }
    Run();
    const int32_t first = continuous.front(), last = continuous.back();
    const int32_t middle = continuous[continuous.size() / 2], next = continuous[continuous.size() / 2 + 1];
    if (layout == kOneMovedAway) {
      // Connected elsewhere after a block, holding another value.
      apart = 0.625f;
      d->connect_port(handle_, MLV2PortTable::kFirstParameter + uint32_t(middle), &apart);
    }
    // Behind the ports' back, as a state load: held ports change nothing.
    p.SetParameter(next, 0.5, false);
    const double nextBefore = p.GetParameter(next);
    *at(first) = 0.75f;
    *at(last) = 0.875f;
    Run();
    EXPECT_NEAR(p.GetParameter(first), 0.75, 1e-6);
    EXPECT_NEAR(p.GetParameter(last), 0.875, 1e-6);
    EXPECT_NEAR(p.GetParameter(middle), layout == kOneMovedAway ? 0.625 : ports.GetParameter(middle).value, 1e-6);
    EXPECT_NEAR(p.GetParameter(next), nextBefore, 1e-6);
    // Not a number beside a port that moves: the one stays, the other moves.
    float* const middlePort = layout == kOneMovedAway ? &apart : at(middle);
    const double middleBefore = p.GetParameter(middle);
    *middlePort = NAN;
    *at(next) = 0.375f;
    Run();
    Run();
    EXPECT_NEAR(p.GetParameter(middle), middleBefore, 1e-6);
    EXPECT_NEAR(p.GetParameter(next), 0.375, 1e-6);
    *middlePort = 0.25f;
    Run();
    EXPECT_NEAR(p.GetParameter(middle), 0.25, 1e-6);
    // Back to the fixture's array, holding what the ports hold.
    for (int32_t i = 0; i < n; ++i) {
      controls_[MLV2PortTable::kFirstParameter + uint32_t(i)] = i == middle ? *middlePort : *at(i);
      d->connect_port(handle_, MLV2PortTable::kFirstParameter + uint32_t(i),
                      &controls_[MLV2PortTable::kFirstParameter + uint32_t(i)]);
    }
    Run();
  }
}

TEST_F(MAudioPluginLV2AdapterTest, TheEnabledPortBypasses) {
  MAudioPlugin& p = adapter_->GetPlugin();
  const uint32_t enabled = adapter_->GetPorts().GetEnabledPort();
  Run();
  EXPECT_FALSE(p.bypassed);
  controls_[enabled] = 0.0f;
  Run();
  EXPECT_TRUE(p.bypassed);
  controls_[enabled] = 1.0f;
  Run();
  EXPECT_FALSE(p.bypassed);
}

TEST_F(MAudioPluginLV2AdapterTest, WhatThePluginSendsComesOutOfTheEventPort) {
  const uint8_t noteOn[4] = {0x91, 60, 100, 0};
  const uint8_t program[4] = {0xC2, 5, 0, 0};
  adapter_->GenerateMIDIEvent(17, noteOn);
  adapter_->GenerateMIDIEvent(30, program);
  Run();
  const auto* out = reinterpret_cast<const LV2_Atom_Sequence*>(eventsOut_.data());
  ASSERT_EQ(out->atom.type, Map(LV2_ATOM__Sequence));
  std::vector<std::pair<int64_t, std::vector<uint8_t>>> seen;
  LV2_ATOM_SEQUENCE_FOREACH(out, event) {
    ASSERT_EQ(event->body.type, Map(LV2_MIDI__MidiEvent));
    const auto* bytes = static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&event->body));
    seen.emplace_back(event->time.frames, std::vector<uint8_t>(bytes, bytes + event->body.size));
  }
  // A note is three bytes, a program change two (the MIDI standard's).
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, 17);
  EXPECT_EQ(seen[0].second, (std::vector<uint8_t>{0x91, 60, 100}));
  EXPECT_EQ(seen[1].first, 30);
  EXPECT_EQ(seen[1].second, (std::vector<uint8_t>{0xC2, 5}));
  // The next block sends an empty sequence.
  Run();
  EXPECT_EQ(out->atom.size, sizeof(LV2_Atom_Sequence_Body));
}

// The UI's side without its window: what the host receives of the
// plug-in's edits, in the order it receives them.
struct UICalls {
  std::vector<std::string> calls;
  static void Write(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    auto* self = static_cast<UICalls*>(controller);
    self->calls.push_back("write " + std::to_string(port) + " " + std::to_string(size) + " " + std::to_string(format) +
                          " " + std::to_string(*static_cast<const float*>(buffer)));
  }
  static void Touch(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
    static_cast<UICalls*>(handle)->calls.push_back((grabbed ? "grab " : "release ") + std::to_string(port));
  }
};

TEST_F(MAudioPluginLV2AdapterTest, TheEditorsEditsArePortWritesInsideTouchGestures) {
  const MLV2PortTable& ports = adapter_->GetPorts();
  int32_t continuous = -1, stepped = -1;
  for (int32_t i = 0; i < ports.GetParameterCount() && (continuous < 0 || stepped < 0); ++i) {
    if (continuous < 0 && ports.GetParameter(i).steps == 0) continuous = i;
    if (stepped < 0 && ports.GetParameter(i).steps >= 4) stepped = i;
  }
  ASSERT_GE(continuous, 0);
  ASSERT_GE(stepped, 0);
  const uint32_t c = MLV2PortTable::kFirstParameter + uint32_t(continuous);
  const uint32_t s = MLV2PortTable::kFirstParameter + uint32_t(stepped);
  const int32_t steps = ports.GetParameter(stepped).steps;
  UICalls host;
  const LV2UI_Touch touch{&host, &UICalls::Touch};
  {
    MAudioPluginLV2AdapterEditor editor(*adapter_, 0, &UICalls::Write, &host, nullptr, &touch);
    adapter_->AttachEditor(&editor);
    // A value alone is a gesture of its own; a stepped one is its step.
    adapter_->SendAutomation(continuous, 0.25);
    adapter_->SendAutomation(stepped, 3.0 / steps);
    // A gesture's values go inside it.
    adapter_->BeginEdit(continuous);
    adapter_->SendAutomation(continuous, 0.5);
    adapter_->SendAutomation(continuous, 0.75);
    adapter_->EndEdit(continuous);
    // A gesture left open ends with the UI.
    adapter_->BeginEdit(stepped);
  }
  EXPECT_EQ(adapter_->GetEditor(), nullptr);
  const std::string w = " 4 0 ";
  const std::vector<std::string> expected = {"grab " + std::to_string(c),
                                             "write " + std::to_string(c) + w + std::to_string(0.25f),
                                             "release " + std::to_string(c),
                                             "grab " + std::to_string(s),
                                             "write " + std::to_string(s) + w + std::to_string(3.0f),
                                             "release " + std::to_string(s),
                                             "grab " + std::to_string(c),
                                             "write " + std::to_string(c) + w + std::to_string(0.5f),
                                             "write " + std::to_string(c) + w + std::to_string(0.75f),
                                             "release " + std::to_string(c),
                                             "grab " + std::to_string(s),
                                             "release " + std::to_string(s)};
  EXPECT_EQ(host.calls, expected);
}

// A change without a held button (SendChange) keeps its touch until a block
// has run after its write; the UI's end closes it in any case.
TEST_F(MAudioPluginLV2AdapterTest, AChangesTouchEndsAfterTheNextBlock) {
  const MLV2PortTable& ports = adapter_->GetPorts();
  int32_t index = -1;
  for (int32_t i = 0; i < ports.GetParameterCount() && index < 0; ++i)
    if (ports.GetParameter(i).steps == 0) index = i;
  ASSERT_GE(index, 0);
  const std::string port = std::to_string(MLV2PortTable::kFirstParameter + uint32_t(index));
  const std::string grab = "grab " + port, release = "release " + port;
  const std::string write = "write " + port + " 4 0 " + std::to_string(0.25f);
  UICalls host;
  const LV2UI_Touch touch{&host, &UICalls::Touch};
  {
    MAudioPluginLV2AdapterEditor editor(*adapter_, 0, &UICalls::Write, &host, nullptr, &touch);
    adapter_->AttachEditor(&editor);
    adapter_->SendChange(index, 0.25);
    adapter_->EndProcessedChanges(false);
    EXPECT_EQ(host.calls, (std::vector<std::string>{grab, write}));
    Run();
    EXPECT_EQ(host.calls, (std::vector<std::string>{grab, write}));
    adapter_->EndProcessedChanges(false);
    EXPECT_EQ(host.calls, (std::vector<std::string>{grab, write, release}));
    // Left open, it ends with the UI.
    host.calls.clear();
    adapter_->SendChange(index, 0.25);
  }
  EXPECT_EQ(host.calls, (std::vector<std::string>{grab, write, release}));
}

// One pick sets several parameters at once (a shape and the values that go
// with it): each one's touch stays open over the others' until a block has
// run after the writes, as a host records a value only inside an open touch.
TEST_F(MAudioPluginLV2AdapterTest, ChangesOfSeveralParametersKeepTheirTouchesTogether) {
  const MLV2PortTable& ports = adapter_->GetPorts();
  std::vector<int32_t> indices;
  for (int32_t i = 0; i < ports.GetParameterCount() && indices.size() < 3; ++i)
    if (ports.GetParameter(i).steps == 0) indices.push_back(i);
  ASSERT_EQ(indices.size(), 3u);
  const auto port = [](int32_t index) { return std::to_string(MLV2PortTable::kFirstParameter + uint32_t(index)); };
  UICalls host;
  const LV2UI_Touch touch{&host, &UICalls::Touch};
  std::vector<std::string> opened, released;
  for (int32_t index : indices) {
    opened.push_back("grab " + port(index));
    opened.push_back("write " + port(index) + " 4 0 " + std::to_string(0.25f));
    released.push_back("release " + port(index));
  }
  const auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  {
    MAudioPluginLV2AdapterEditor editor(*adapter_, 0, &UICalls::Write, &host, nullptr, &touch);
    adapter_->AttachEditor(&editor);
    for (int32_t index : indices) adapter_->SendChange(index, 0.25);
    adapter_->EndProcessedChanges(false);
    EXPECT_EQ(host.calls, opened);
    Run();
    adapter_->EndProcessedChanges(false);
    ASSERT_EQ(host.calls.size(), opened.size() + released.size());
    EXPECT_EQ(std::vector<std::string>(host.calls.begin(), host.calls.begin() + std::ptrdiff_t(opened.size())), opened);
    EXPECT_EQ(sorted(std::vector<std::string>(host.calls.begin() + std::ptrdiff_t(opened.size()), host.calls.end())),
              sorted(released));
    // A held gesture beside a change: neither ends the other, and the UI's
    // end closes both.
    host.calls.clear();
    adapter_->BeginEdit(indices[0]);
    adapter_->SendChange(indices[1], 0.25);
    adapter_->SendAutomation(indices[0], 0.25);
  }
  const std::vector<std::string> held = {"grab " + port(indices[0]), opened[2], opened[3],
                                         "write " + port(indices[0]) + " 4 0 " + std::to_string(0.25f)};
  ASSERT_EQ(host.calls.size(), held.size() + 2);
  EXPECT_EQ(std::vector<std::string>(host.calls.begin(), host.calls.begin() + std::ptrdiff_t(held.size())), held);
  EXPECT_EQ(sorted(std::vector<std::string>(host.calls.begin() + std::ptrdiff_t(held.size()), host.calls.end())),
            sorted({released[0], released[1]}));
}

// What the host shows the UI is the plug-in's at once, unless the port held
// it already at the last block: a state restored since stays.
TEST_F(MAudioPluginLV2AdapterTest, AHostValueTheUIShowsIsThePluginsUnlessThePortHeldIt) {
  MAudioPlugin& p = adapter_->GetPlugin();
  const MLV2PortTable& ports = adapter_->GetPorts();
  int32_t index = -1;
  for (int32_t i = 0; i < ports.GetParameterCount() && index < 0; ++i)
    if (ports.GetParameter(i).steps == 0 && ports.GetParameter(i).value < 0.5) index = i;
  ASSERT_GE(index, 0);
  const uint32_t port = MLV2PortTable::kFirstParameter + uint32_t(index);
  UICalls host;
  MAudioPluginLV2AdapterEditor editor(*adapter_, 0, &UICalls::Write, &host, nullptr, nullptr);
  adapter_->AttachEditor(&editor);
  const float fresh = float(ports.GetParameter(index).value);
  p.SetParameter(index, 0.9, false);  // as a state load sets it
  editor.PortEvent(port, sizeof(float), 0, &fresh);
  EXPECT_NEAR(p.GetParameter(index), 0.9, 1e-6);
  const float moved = 0.3f;
  editor.PortEvent(port, sizeof(float), 0, &moved);
  EXPECT_NEAR(p.GetParameter(index), 0.3, 1e-6);
  // Not a control value: nothing.
  const double wide = 0.6;
  editor.PortEvent(port, sizeof(double), 0, &wide);
  EXPECT_NEAR(p.GetParameter(index), 0.3, 1e-6);
  EXPECT_TRUE(host.calls.empty());
}

}  // namespace
}  // namespace vellisant::test

namespace vellisant::test {
namespace {

struct SizeCalls {
  std::vector<std::pair<int, int>> asked;
  static int Resize(LV2UI_Feature_Handle handle, int width, int height) {
    static_cast<SizeCalls*>(handle)->asked.emplace_back(width, height);
    return 0;
  }
};

struct StateBytes {
  struct Property {
    uint32_t type = 0, flags = 0;
    std::vector<uint8_t> bytes;
  };
  std::map<uint32_t, Property> properties;
  static LV2_State_Status Store(LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                                uint32_t flags) {
    Property& p = static_cast<StateBytes*>(handle)->properties[key];
    p = {type, flags, {static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + size}};
    return LV2_STATE_SUCCESS;
  }
  static const void* Retrieve(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) {
    const auto& properties = static_cast<StateBytes*>(handle)->properties;
    auto at = properties.find(key);
    if (at == properties.end()) return nullptr;
    *size = at->second.bytes.size();
    *type = at->second.type;
    *flags = at->second.flags;
    return at->second.bytes.data();
  }
};

void MakeOffscreenContext(MModule* module) {
  MWindows::CreateInstance(module, nullptr,
                           new MNativeWindowSystem(std::make_unique<vellisant::platform::offscreen_backend>()));
}

class MAudioPluginLV2AdapterEditorSizeTest : public MAudioPluginLV2AdapterTest {
 protected:
  void SetUp() override {
    MAudioPluginLV2AdapterTest::SetUp();
    MPluginEditorHalf::SetContextMaker(&MakeOffscreenContext);
  }
  void TearDown() override {
    MAudioPluginLV2AdapterTest::TearDown();
    if (MWindows::GetInstance() != nullptr) {
      delete MWindows::GetInstance();
      MWindows::SetInstance(nullptr);
    }
    MPluginEditorHalf::SetContextMaker(nullptr);
  }
  // The sizes a UI opened on the instance asks of the host (ui:resize),
  // after the host has given it the size handed here (none: 0 x 0).
  std::vector<std::pair<int, int>> OpenUI(MAudioPluginLV2Adapter& adapter, std::pair<int, int> hostSize = {0, 0}) {
    SizeCalls host;
    const LV2UI_Resize resize{&host, &SizeCalls::Resize};
    MAudioPluginLV2AdapterEditor editor(adapter, 0x5a0009, &UICalls::Write, &host, &resize, nullptr);
    EXPECT_TRUE(editor.Open());
    if (hostSize.first > 0) {
      EXPECT_TRUE(editor.ApplyHostSize(hostSize.first, hostSize.second));
    }
    return host.asked;
  }
};

// A session reopened: the instance's state saved, a new instance made and
// the state restored into it before its UI opens. The new UI asks for the
// size a fresh instance's UI asks for, whatever size the host gave the
// saved instance's UI; that instance's own next UI keeps the host's size.
TEST_F(MAudioPluginLV2AdapterEditorSizeTest, AReopenedSessionsUIAsksForItsOwnSize) {
  const std::vector<std::pair<int, int>> own = OpenUI(*adapter_);
  ASSERT_EQ(own.size(), 1u);
  const std::pair<int, int> wider{own[0].first + 128, own[0].second};
  EXPECT_EQ(OpenUI(*adapter_, wider), own);
  const std::vector<std::pair<int, int>> kept{wider};
  EXPECT_EQ(OpenUI(*adapter_), kept);

  const LV2_Descriptor* d = MAudioPluginLV2Adapter::GetDescriptor();
  const auto* state = static_cast<const LV2_State_Interface*>(d->extension_data(LV2_STATE__interface));
  ASSERT_NE(state, nullptr);
  StateBytes saved;
  ASSERT_EQ(state->save(handle_, &StateBytes::Store, &saved, LV2_STATE_IS_POD, nullptr), LV2_STATE_SUCCESS);
  d->deactivate(handle_);
  d->cleanup(handle_);
  const LV2_Feature* features[] = {&mapFeature_, nullptr};
  handle_ = d->instantiate(d, 48000.0, "", features);
  ASSERT_NE(handle_, nullptr);
  adapter_ = MAudioPluginLV2Adapter::FromHandle(handle_);
  ASSERT_EQ(state->restore(handle_, &StateBytes::Retrieve, &saved, 0, nullptr), LV2_STATE_SUCCESS);
  EXPECT_EQ(OpenUI(*adapter_), own);
}

}  // namespace
}  // namespace vellisant::test
