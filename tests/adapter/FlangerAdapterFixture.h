/*
 * Runs the real adapter over a real flanger and replaces the points where it would turn to the
 * user. The constructor makes the host and effect, lets the adapter create its groups of
 * parameters and indexes them last. The test fixture builds a new adapter for each test and finds
 * the Depth parameter by its identifier. Tests then bind controller or note slots to that
 * parameter, send raw MIDI bytes and read Depth back.
 */
#pragma once
// The adapter over one flanger with all its parameters, for the tests of
// the adapter's MIDI and multiparameter commands. The parameter selector
// answers nextSelection; errors shown are collected.

#include "adapter/MAudioEffectPluginToAudioPluginAdapter.h"
#include "effect/OndrelAudioEffectPlugin.h"
#include "modulation/MAudioEffectPluginHost.h"
#include "plugin/MPluginSystem.h"
#include "support/TempHome.h"

#include <memory>
#include <vector>

namespace vellisant::test {

class FlangerAdapter : public MAudioEffectPluginToAudioPluginAdapter {
 public:
  FlangerAdapter() {
    MAudioEffectPluginHost::Create(&system, "band", &OndrelAudioEffectPluginInterface, host);
    MPluginCallArgs args;
    effect = ResultToPointer<OndrelAudioEffectPlugin>(host->SendCommand(MPlugin::CommandGetObject, args));
    // The host and effect must exist by now. Called from a constructor, the virtual call reaches
    // this class's override but would not reach one in a class derived from it.
    CreateEffectParameters();
    CreateModulatorParameters();
    CreateMultiParameterParameters();
    CreateControllerParameters();
    IndexAutomationAdapters();
  }
  ~FlangerAdapter() override {
    // Takes the wrappers out while the effect they were built over is still there.
    ClearAutomationAdapters();
    delete host;
  }
  void CreateEffectParameters() override {
    CreateEffectParameterWrappers(effectState, *host, *effect, wrapperTable, &panel, MString());
  }
  int32_t SelectParameter(int32_t preselected) override {
    preselections.push_back(preselected);
    return nextSelection;
  }
  void ShowError(const MString& message) override { errors.push_back(message); }
  void Midi(std::initializer_list<uint8_t> bytes) {
    // Three bytes is the longest message that fits, so a list must not hold more.
    uint8_t m[3] = {};
    int32_t n = 0;
    for (uint8_t b : bytes) m[n++] = b;
    ProcessMIDIEvent(0, m, n);
  }
  // The preset step asked for since the last call (0: none).
  int32_t TakeStep() { return pendingPresetStep.exchange(0); }

  MPluginSystem system;
  MAudioEffectPluginHost* host = nullptr;
  OndrelAudioEffectPlugin* effect = nullptr;
  MObject* panel = nullptr;
  int32_t nextSelection = -1;
  std::vector<int32_t> preselections;
  std::vector<MString> errors;
};

class FlangerAdapterTest : public TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // Created after the temporary home is set up and destroyed before it is torn down.
    a = std::make_unique<FlangerAdapter>();
    depth = a->FindParameterByExactName("Main parameters - Depth");
    ASSERT_GE(depth, 0);
    // Both general switches are on, so the enabled record of a single slot decides whether it
    // acts.
    a->controllersEnabled = true;
    a->noteControllersEnabled = true;
  }
  void TearDown() override {
    a.reset();
    TempHome::TearDown();
  }
  MController& Controller(int32_t i, int32_t channel, int32_t number) {
    MController& c = a->controllers[i];
    c.enabledRecord.asBool.state = 1;
    // Name and index both refer to Depth, so the slot is consistent whichever of them is used.
    c.name = a->GetParameterID(depth);
    c.index = depth;
    c.channel = channel;
    c.controller = number;
    return c;
  }
  MNoteController& Note(int32_t i, MNoteController::Mode mode, int32_t note) {
    MNoteController& n = a->noteControllers[i];
    n.enabledRecord.asBool.state = 1;
    n.name = a->GetParameterID(depth);
    n.index = depth;
    n.mode = uint32_t(mode);
    n.note = note;
    return n;
  }
  double Depth() { return a->GetParameter(depth); }

  std::unique_ptr<FlangerAdapter> a;
  int32_t depth = -1;
};

}  // namespace vellisant::test
