// The modulator editor's help texts as the built controls carry them,
// against the texts the window is specified with, one row per control.

#include "adapter/editor/AdapterEditorFixture.h"
#include "adapter/editor/MLFOEditor.h"
#include "controls/arrange/MTabSet.h"
#include "controls/content/MPanel.h"
#include "editors/envelope/MEnvelopeEditor.h"

#include <memory>
#include <string>

namespace {

using namespace vellisant::test;
using Editor = MLFOEditor;

struct Expected {
  const char* key;
  const char* text;
};

const Expected kExpected[] = {
    {"Caption/random",
     "<name>Random button</name> generates random settings. Note that unlike copy & paste, "
     "presets & randomization does NOT affect the set of parameters being modified, hence it "
     "serves to optimize adjustment of modulator behaviour assuming you already specified set "
     "of parameters to control.<p>If you hold <control>Shift</control>, the plugin will undo "
     "previous randomization."},
    {"Caption/AutomationR",
     "<name>R button</name> enables automation read. This way you can actually automate the "
     "modulation value. First you use <reference>W button</reference> to record the modulator "
     "value. After that you can modify it anyhow and enable automation read to override the "
     "normal modulator behaviour. Note that the results may be different when automation is "
     "used with potentially lower audio quality and slower respose."},
    {"Caption/AutomationW",
     "<name>W button</name> enables automation write. This way you can actually automate the "
     "modulation value. Use the button to record the modulator value. After that you can modify "
     "it anyhow and enable automation read to override the normal modulator behaviour. Note "
     "that the results may be different when automation is used with potentially lower audio "
     "quality and slower respose."},
    {"Targets/LFOParameters",
     "<name>Parameters panel</name> configures how the modulator assignes values to the target "
     "parameters."},
    {"Targets/RestoreWhenDisabled",
     "<name>Restore when disabled button</name> makes the LFO restore the original parameter "
     "values when disabled by automation or modulation. Normally when you manually disable the "
     "LFO, the original values are restored as it is usually desired. However when you control "
     "the LFO enable state by automation or modulation, you may or may not want this to happen."},
    {"Targets/add",
     "<name><img icon=add> button</name> adds a parameter to the list of controlled parameters. "
     "Alternativelly you can use the learn feature available by right clicking the modulator "
     "button for example."},
    {"Targets/delete",
     "<name><img icon=delete> button</name> deletes the selected parameter from the list of "
     "controlled parameters."},
    {"Targets/Parameter",
     "<name>Parameter</name> defines target parameter being modulated. The set contains all "
     "automatable parameters."},
    {"Targets/RangeMode",
     "<name>Range mode</name> defines how the parameter range is deduced. <p><value>Up and "
     "down</value> mode makes the values go above and below selected "
     "<reference>Value</reference>, which is considered the center. The interval is compressed "
     "if necessary. For example, when value is 10% and range 100%, possible outputs are going "
     "from 0% to 20%, thus maximal interval around 10%.<p><value>Full range mode</value> is "
     "similar, except the interval is never compressed, so the selected value may not be the "
     "center anymore. For example, when value is 10% and range 50%, possible outputs are going "
     "from 0% to 50%. But if value is 50%, then the interval is from 25% to "
     "75%.<p><value>Up/down only modes</value> goes from the selected value up/down only. For "
     "example, when value is 10% and range 50%, possible outputs are going from 10% to 60% in "
     "up only mode.<p><value>Interval mode</value> is the most simple and goes between "
     "specified value and maximal value."},
    {"Targets/Value", "<name>Value</name> defines center value of the modulation."},
    {"Targets/MaxValue",
     "<name>Maximal value</name> defines limit when <reference>interval mode</reference> is "
     "being used."},
    {"Targets/Depth",
     "<name>Depth</name> defines modulation range, size of the interval from which the values "
     "are used. Higher depth causes higher modulation and more audible effect."},
    {"Targets/Invert", "<name>Invert</name> checkbox inverts the modulator shape, so minimum becomes maximum etc."},
    {"Targets/UseFirstRange",
     "<name>Use first parameter's range</name> makes the parameter use the same range as the "
     "first parameter in the list. This is often useful if want to control the range somehow "
     "and apply the range to multiple parameters."},
    {"Targets/Shape",
     "<name>Shape graph</name> lets you tweak the shape of the curve used to control selected "
     "parameter. X axis shows the original values, Y axis defines the results. Note that this "
     "takes some CPU, therefore you have to enable it using the <img icon=enable> button in the "
     "caption."},
    {"Mode/Mode",
     "<name>Mode</name> defines the way the modulator works. <value>Normal</value> mode uses a "
     "standard oscillator to drive the parameters. <value>Follower</value> mode uses level of "
     "input signal. <value>Envelope</value> generates an envelope using MIDI notes or following "
     "input signal level. <value>Random</value> generates randomized output which is however "
     "the same everytime you render the song. <value>Pitch</value> detects and follows pitch of "
     "the input."},
    {"Normal/Normal",
     "<name>Normal mode</name> makes the modulator work as a traditional low-frequency "
     "oscillator (LFO)."},
    {"Normal/SignalGenerator", "<name>Signal generator</name> defines modulation LFO shape."},
    {"Normal/Frequency",
     "<name>Frequency panel</name> controls the LFO frequency and is available only when the "
     "to-host synchronization is off."},
    {"Normal/Frequency/Frequency", "<name>Frequency</name> defines modulation speed."},
    {"Normal/High-speed", "<name>High-speed</name> checkbox makes the modulator 10x faster."},
    {"Normal/PhaseSyncGroup",
     "<name>Sync group</name> lets you synchronize the modulators between each other and "
     "potentially with other parts of the plugin. It can be controlled only when to-host "
     "synchronization is disabled, because in that case it doesn't make sense to use it. By "
     "using the same group for all modulators you ensure they will always be in-sync despite no "
     "other synchronization is used. This can be useful, for example, when you want to modulate "
     "different parameters with different shapes or using some more advanced method, such as "
     "using a follower. When the synchronization is enabled, it works on the 'first is the "
     "leader' basis, hence the first modulator controls the rest of them."},
    {"Follower/Follower", "<name>Follower mode</name> makes the modulator follow the input level."},
    {"Follower/Attack",
     "<name>Attack</name> defines level follower attack time, thus how quickly the level can "
     "rise."},
    {"Follower/Release",
     "<name>Release</name> defines level follower release time, thus how quickly the level can "
     "fall."},
    {"Follower/Hold",
     "<name>Hold</name> defines level follower hold time, thus how long the maximum input level "
     "should be held. It is useful to stabilize the level and keep it high longer even after "
     "the actual level falls."},
    {"Follower/RMSLength",
     "<name>RMS length</name> defines window length used for smoothing the input. In most cases "
     "the input waveform contains lots of separate peaks and short transients. RMS can be used "
     "to smoothen them out."},
    {"Follower/LevelMin",
     "<name>Level min</name> defines the minimum input level transformed into 0%. For example "
     "when you set the range to -50dB..-20dB, then input level of -50dB or lower results in "
     "value 0% and input level at -20dB or above results in 100%."},
    {"Follower/LevelMax",
     "<name>Level max</name> defines the maximum input level transformed into 100%. For example "
     "when you set the range to -50dB..-20dB, then input level of -50dB or lower results in "
     "value 0% and input level at -20dB or above results in 100%."},
    {"Follower/LFOAmount",
     "<name>LFO modulation</name> defines the amount of LFO modulation in addition to the "
     "follower. With 0% the modulator uses only the follower, with 100% the modulator does the "
     "same job as being in <value>Normal</value> mode. Switch to normal mode temporarily to set "
     "LFO features."},
    {"Follower/Advanced", "<name>Advanced panel</name> contains some more advanced features of the level follower."},
    {"Follower/Advanced/Mode",
     "<name>Mode</name> controls the way the audio level is treated. <value>Linear</value> mode "
     "takes the audio level and uses it directly. This often tends to result in very low "
     "values. <value>Squared</value> mode treats the squared levels. This is some kind of "
     "compromise between linear and logarithmic modes. <value>Logarithmic</value> mode is the "
     "most aggressive one and usually also the most natural as it emulates the human "
     "logarithmic audition system behaviour.<p><value>Direct</value> mode is quite different as "
     "it doesn't really follow the level but instead takes the audio directly without any "
     "attack/release processing. It always takes the average value, (min + max)/2, from each "
     "audio block. This is mostly useful for control signals.<p><example>For example, let's say "
     "your audio level is now -40dB. Then in linear mode it is treated as 1%, because the value "
     "of -40dB equals 0.01. In squared mode it becomes 10%. And finally in logarithmic mode it "
     "is 33%, because -40dB is in 33% from -60dB to 0dB.</example>"},
    {"Follower/Advanced/Threshold",
     "<name>Maximize</name> enables threshold-based maximization. Normally the input signal is "
     "used to drive the level follower. In this mode however each input sample is treated as 0 "
     "or 1, depending on if it is above the threshold. As a result you can get very fast and "
     "sharp transitions."},
    {"Follower/Project",
     "<name>Project onto the LFO shape panel</name> contains parameters of projection onto the "
     "LFO oscillator shape, which takes the value generated by the follower and puts it onto "
     "the oscillator shape. This features is useful for several creative effects."},
    {"Follower/Project/enabled",
     "<name><img icon=enable> button</name> enables or disables the projection onto the LFO "
     "oscillator shape."},
    {"Follower/Phase",
     "<name>Phase</name> defines offset of zero on the signal curve. By default it is 75%, "
     "because when you look at common oscillator shapes, such as a sine or triangle, at "
     "position 75% its value is minimal. Then when you look at the right side, the value is "
     "growing up to the 25%, where it becomes maximum."},
    {"Follower/Interval",
     "<name>Interval</name> defines size of the interval from the oscillator shape in addition "
     "to <control>Phase</control>. As a result, phase defines where you start on the shape and "
     "interval specifies size of the window on the shape. Default value is 50% as for example "
     "sine grows from minimum to maximum in 50% of the period."},
    {"Follower/BandPass",
     "<name>Bandpass panel</name> contains parameters of the follower band-pass. Using this "
     "feature you can make the follower detect level of just part of the spectrum instead of "
     "the all frequencies. For example, when using band-pass from 20Hz to 100Hz the modulator "
     "will react mainly to bass-drum."},
    {"Follower/Minimum",
     "<name>Minimum</name> defines the high-pass filter cutoff frequency. The bandpass is "
     "disabled if both frequencies are set to their limits, thus from 20Hz to 20kHz."},
    {"Follower/Maximum",
     "<name>Maximum</name> defines the low-pass filter cutoff frequency.The bandpass is "
     "disabled if both frequencies are set to their limits, thus from 20Hz to 20kHz."},
    {"Follower/Q", "<name>Q</name> defines the bandwidth for the high-pass and low-pass filters."},
    {"Envelope/Envelope",
     "<name>Envelope mode</name> makes the modulator generate arbitrary envelopes from input "
     "MIDI or by analyzing audio input level."},
    {"Envelope/Threshold On",
     "<name>Threshold On</name> defines level which, when reached, starts the envelope, thus it "
     "reacts like note-on event."},
    {"Envelope/Threshold Off",
     "<name>Threshold Off</name> defines note off level. When input level reaches "
     "<reference>Threshold on</reference>, the envelope is started. Then it stays in sustain "
     "until the level goes below this threshold off, when the release stage is initiated."},
    {"Envelope/RMSLength",
     "<name>RMS length</name> defines window length used for smoothing the input. In most cases "
     "the input waveform contains lots of separate peaks and short transients. All of them "
     "would generate note-on events and spaces between them would similarly cause note-offs. "
     "Therefore RMS is used to smoothen the input. The longer the window is, the longer "
     "interval it takes and the longer delay it exhibits. If it is too short, an unpredictable "
     "behaviour can be expected."},
    {"Envelope/LFOAmount",
     "<name>LFO modulation</name> defines the amount of LFO modulation in addition to the "
     "envelope. With 0% the modulator uses only the envelope, with 100% the modulator does the "
     "same job as being in <value>Normal</value> mode. Switch to normal mode temporarily to set "
     "LFO features."},
    {"Envelope/Project",
     "<name>Project onto the LFO shape panel</name> contains parameters of projection onto the "
     "LFO oscillator shape, which takes the value generated by the envelope and puts it onto "
     "the oscillator shape. This features is useful for several creative effects."},
    {"Envelope/Project/enabled",
     "<name><img icon=enable> button</name> enables or disables the projection onto the LFO "
     "oscillator shape."},
    {"Envelope/Phase",
     "<name>Phase</name> defines offset of zero on the signal curve. By default it is 75%, "
     "because when you look at common oscillator shapes, such as a sine or triangle, at "
     "position 75% its value is minimal. Then when you look at the right side, the value is "
     "growing up to the 25%, where it becomes maximum."},
    {"Envelope/Interval",
     "<name>Interval</name> defines size of the interval from the oscillator shape in addition "
     "to <control>Phase</control>. As a result, phase defines where you start on the shape and "
     "interval specifies size of the window on the shape. Default value is 50% as for example "
     "sine grows from minimum to maximum on 50% of the period."},
    {"Random/Random", "<name>Random mode</name> makes the modulator generate pseudorandom sequence."},
    {"Random/Speed",
     "<name>Speed</name> defines speed of the random changes proportional to the current tempo. "
     "0% means the speed is the same as your song's tempo."},
    {"Random/Smoothness",
     "<name>Smoothness</name> defines amount of smoothing of the randomizer curve in order to "
     "minimize abrupt edges."},
    {"Random/LFOAmount",
     "<name>LFO modulation</name> defines the amount of LFO modulation in addition to the "
     "random generator. With 0% the modulator uses only the randomizer, with 100% the modulator "
     "does the same job as being in <value>Normal</value> mode. Switch to normal mode "
     "temporarily to set LFO features."},
    {"Random/Project",
     "<name>Project onto the LFO shape panel</name> contains parameters of projection onto the "
     "LFO oscillator shape, which takes the value generated by the randomizer and puts it onto "
     "the oscillator shape. This features is useful for several creative effects."},
    {"Random/Project/enabled",
     "<name><img icon=enable> button</name> enables or disables the projection onto the LFO "
     "oscillator shape."},
    {"Random/Phase",
     "<name>Phase</name> defines offset of zero on the signal curve. By default it is 75%, "
     "because when you look at common oscillator shapes, such as a sine or triangle, at "
     "position 75% its value is minimal. Then when you look at the right side, the value is "
     "growing up to the 25%, where it becomes maximum."},
    {"Random/Interval",
     "<name>Interval</name> defines size of the interval from the oscillator shape in addition "
     "to <control>Phase</control>. As a result, phase defines where you start on the shape and "
     "interval specifies size of the window on the shape. Default value is 50% as for example "
     "sine grows from minimum to maximum on 50% of the period."},
    {"Pitch/Pitch", "<name>Pitch mode</name> makes the modulator detect input pitch."},
    {"Pitch/MinFrequency",
     "<name>Min frequency</name> defines the frequency, which will cause the modulated "
     "parameters to have minimum value. This basically manipulates the range of the parameters, "
     "but it is based on frequency rather than parameter values."},
    {"Pitch/MaxFrequency",
     "<name>Max frequency</name> defines the frequency, which will cause the modulated "
     "parameters to have maximum value. This basically manipulates the range of the parameters, "
     "but it is based on frequency rather than parameter values."},
    {"Pitch/LFOAmount",
     "<name>LFO modulation</name> defines the amount of LFO modulation in addition to the pitch "
     "detector. With 0% the modulator uses only the pitch detector, with 100% the modulator "
     "does the same job as being in <value>Normal</value> mode. Switch to normal mode "
     "temporarily to set LFO features."},
    {"Pitch/Detector",
     "<name>Detector panel</name> contains parameters affecting the pitch detection. These you "
     "can use to make the detector work well with your audio material."},
    {"Pitch/MinFrequencyRec",
     "<name>Min frequency</name> defines the minimum recognizable frequency. Any frequency "
     "below this value will be considered an error an ignored. For example fundamental "
     "frequency of female vocals rarely goes below 100 Hz, so it may be useful to set this "
     "value to this limit to ensure the detector won't pick hum or vocal tract noises."},
    {"Pitch/MaxFrequencyRec",
     "<name>Max frequency</name> defines the maximum recognizable frequency. Any frequency "
     "above this value will be considered an error an ignored. For example fundamental "
     "frequency of female vocals rarely goes below 100 Hz, so it may be useful to set this "
     "value to this limit to ensure the detector won't pick hum or vocal tract noises."},
    {"Pitch/Stabilization",
     "<name>Stabilization</name> specifies how quickly can the pitch make bigger changes. This "
     "can be useful for more complicated material, such as voice, which often contains short "
     "pieces of inharmonic material, which would normally make the detector jump too quickly."},
    {"Pitch/Detector/Speed",
     "<name>Speed</name> specifies how quickly can the pitch change. By lowering this value the "
     "pitch won't be able to change quickly, which can improve audio quality when modulating "
     "parameters, which are not handling abrubt changes well. It can also be used creatively."},
    {"Pitch/Accuracy",
     "<name>Accuracy</name> defines how quickly and accurately the detector will work at the "
     "the expense of higher CPU usage."},
    {"Pitch/Detector/Threshold",
     "<name>Threshold</name> controls the minimum input level for the pitch to change. This is "
     "provided to minimize artifacts caused by beginning and ending sections of vocals for "
     "example, where the pitch usually fluctuates a lot. It also makes the detector ignore "
     "noise in between actual performances."},
    {"Pitch/Shift",
     "<name>Shift panel</name> lets you shift the detected frequency by specified different "
     "amounts. All parameters do basically the same thing, but in different units."},
    {"Pitch/Octaves", "<name>Octaves</name> shifts the detected pitch by specified number of octaves."},
    {"Pitch/Semitones", "<name>Semitones</name> shifts the detected pitch by specified number of semitones."},
    {"Pitch/Cents", "<name>Cents</name> shifts the detected pitch by specified number of cents of a semitone."},
    {"Pitch/Auto-tune",
     "<name>Auto-tune panel</name> contains the automatic tuner parameters. When the pitch "
     "detector computes the pitch of the input signal, it can further adjust this value the "
     "same way as an automatic tuner plugin, such as Pellorin, works. Note that there are no "
     "modifications in the input signal, only the pitch is detected differently."},
    {"Pitch/Auto-tune/enabled", "<name><img icon=enable> button</name> enables or disables the auto-tuner."},
    {"Pitch/Auto-tune/Speed",
     "<name>Speed</name> defines how quickly the plugin adjusts, when a note has been changed. "
     "Higher speed makes the results immediately in tune, but can cause less natural results."},
    {"Pitch/Auto-tune/Depth",
     "<name>Depth</name> defines how accurate the output should be. With 100% depth the output "
     "of the dector shall be exactly in tune. With lower depth the plugin tolerates more "
     "deviations."},
    {"Pages/SideChain",
     "<name>Use side-chain</name> makes the any detection in follower or envelope modes use "
     "side-chain instead of regular input."},
};

// The product's adapter with a given number of input buses (the hosted
// flanger itself has one).
class BusAdapter : public HostedFlangerAdapter {
 public:
  explicit BusAdapter(int32_t buses_) : buses(buses_) {}
  int32_t GetInputBusCount() override { return buses; }
  int32_t buses;
};

class LFOEditorHelpTest : public AdapterEditorFixture {
 protected:
  void SetUp() override {
    AdapterEditorFixture::SetUp();
    MakeOffscreenEditorContext(GetModuleInstance());
    // A side-chain bus, so that the pages show "Use side-chain".
    adapter = std::make_unique<BusAdapter>(2);
    adapter->pluginName = "Vellisant";
    adapter->SetSampleRate(48000.0);
    adapter->SetChannels(2, 2);
    adapter->InitProcessing();
  }

  static MControl* Child(MControl& parent, const std::string& id) {
    for (int32_t i = 0; i < parent.children.GetCount(); ++i)
      if (ToUTF8String(parent.GetChild(i)->id) == id) return parent.GetChild(i);
    return nullptr;
  }
  // A section panel (the follower page also has a button "Advanced").
  static MControl* Section(MControl& page, const std::string& id) {
    for (int32_t i = 0; i < page.children.GetCount(); ++i)
      if (ToUTF8String(page.GetChild(i)->id) == id && dynamic_cast<MPanel*>(page.GetChild(i)) != nullptr)
        return page.GetChild(i);
    return nullptr;
  }
  static MControl* Find(MControl& root, const std::string& id) {
    if (ToUTF8String(root.id) == id) return &root;
    for (int32_t i = 0; i < root.children.GetCount(); ++i)
      if (MControl* found = Find(*root.GetChild(i), id)) return found;
    return nullptr;
  }
  // The help a key's control or caption button shows.
  static std::string HelpOf(Editor& window, const std::string& key, int32_t sharedPage) {
    const std::string section = key.substr(0, key.find('/'));
    std::string rest = key.substr(section.size() + 1);
    std::string panel;
    if (rest.find('/') != std::string::npos) {
      panel = rest.substr(0, rest.find('/'));
      rest = rest.substr(panel.size() + 1);
    }
    if (section == "Caption") {
      MCaptionButton* button = Button(window, rest.c_str());
      return button != nullptr ? ToUTF8String(button->help) : "<no button>";
    }
    if (section == "Mode") return ToUTF8String(window.modeTabs->help);
    MControl* scope = window.parametersPanel;
    const char* const pages[] = {"Normal", "Follower", "Envelope", "Random", "Pitch"};
    for (int32_t p = 0; p < 5; ++p)
      if (section == pages[p]) scope = window.pages[p];
    if (section == "Pages") scope = window.pages[sharedPage];
    if (section == "Targets" && rest == "LFOParameters") return ToUTF8String(window.parametersPanel->help);
    if (section == "Targets" && rest == "RestoreWhenDisabled")
      return ToUTF8String(Button(*window.parametersPanel, rest.c_str())->help);
    if (!panel.empty()) scope = Section(*scope, panel);
    if (scope == nullptr) return "<no panel>";
    if (rest == "enabled") {
      MCaptionButton* button = Button(*scope, "enabled");
      return button != nullptr ? ToUTF8String(button->help) : "<no button>";
    }
    MControl* control = Section(*scope, rest);
    if (control == nullptr) control = Child(*scope, rest);
    if (control == nullptr && panel.empty()) control = Find(*scope, rest);
    return control != nullptr ? ToUTF8String(control->help) : "<no control>";
  }
};

TEST_F(LFOEditorHelpTest, EveryControlCarriesItsHelpText) {
  adapter->OpenModulatorEditor(0);
  auto* window = dynamic_cast<Editor*>(adapter->modulatorEditors[0]);
  ASSERT_NE(window, nullptr);
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.key);
    EXPECT_EQ(HelpOf(*window, e.key, 1), e.text);
    if (std::string(e.key) == "Pages/SideChain") {
      EXPECT_EQ(HelpOf(*window, e.key, 2), e.text);
      EXPECT_EQ(HelpOf(*window, e.key, 4), e.text);
    }
  }
  // These show their parent's help.
  for (const char* id : {"CRight", "ModePanel", "List", "ParameterSettings"})
    EXPECT_EQ(ToUTF8String(Find(*window, id)->help), "") << id;
}

}  // namespace
