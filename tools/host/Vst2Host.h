#pragma once
// A VST 2.4 host for tools and tests: loads a plug-in library the way a host
// does (dlopen, the exported main entry, the effect record's dispatcher) and
// drives it through the binary interface alone, so what it exercises is what
// a real host sees.
//
// Threads: one thread drives a Vst2Host; the host callback may be entered
// from the plug-in on that thread.

#include "platform/vst2/vst2_abi.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vellisant::tools {

// Texts and counts a host reads from an effect after opening it.
struct Vst2Identity {
  std::int32_t uniqueID = 0;
  std::int32_t version = 0;
  std::int32_t flags = 0;
  std::int32_t inputs = 0;
  std::int32_t outputs = 0;
  std::int32_t programs = 0;
  std::int32_t parameters = 0;
  std::int32_t initialDelay = 0;
  std::string effectName;
  std::string vendor;
  std::string product;
  std::intptr_t vendorVersion = 0;
  std::intptr_t category = 0;
};

// One automation report the plug-in sent (audioMasterAutomate).
struct Vst2Automation {
  std::int32_t index;
  float value;
};

class Vst2Host {
 public:
  Vst2Host() = default;
  ~Vst2Host();
  Vst2Host(const Vst2Host&) = delete;
  Vst2Host& operator=(const Vst2Host&) = delete;

  // Loads the library and creates one effect; false with Error() set when
  // the library, its entry or the effect record is unusable.
  bool Load(const std::string& path);
  // Suspends, closes the effect and unloads the library; safe to repeat.
  void Unload();
  bool IsLoaded() const { return effect_ != nullptr; }
  const std::string& Error() const { return error_; }

  // effOpen, then the rate and the largest block, then resume.
  void Start(double sampleRate, std::int32_t maxBlock);
  // Suspend and resume, as a host does around a change of set-up.
  void Suspend();
  void Resume();

  Vst2Identity Identity() const;
  std::intptr_t CanDo(const std::string& what) const;
  std::string ParameterName(std::int32_t index) const;
  // The whole name of the parameter properties (effGetParameterProperties),
  // which hosts with room show; the name when the plug-in gives none.
  std::string ParameterWholeName(std::int32_t index) const;
  std::string ParameterDisplay(std::int32_t index) const;
  std::string ParameterLabel(std::int32_t index) const;
  // The input pin's label (effGetInputProperties); empty when it gives none.
  std::string InputLabel(std::int32_t index) const;
  float GetParameter(std::int32_t index) const;
  void SetParameter(std::int32_t index, float value) const;
  std::intptr_t TailSize() const;

  // Replacing processing of one block; channel pointers as the effect
  // record's counts ask.
  void Process(float** inputs, float** outputs, std::int32_t frames) const;
  // Sends MIDI events (three bytes each, at sample offsets) before the next
  // block.
  struct MidiMessage {
    std::int32_t offset;
    unsigned char bytes[3];
  };
  std::intptr_t SendMidi(const std::vector<MidiMessage>& messages) const;

  // The effect's state chunk (bank form), copied; empty when it gives none.
  std::vector<unsigned char> GetChunk() const;
  std::intptr_t SetChunk(const std::vector<unsigned char>& chunk) const;

  std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                         float opt = 0.0f) const;

  // What the host tells the plug-in about time; tests change it per block.
  platform::vst2::VstTimeInfo& TimeInfo() { return timeInfo_; }
  // Version answered to audioMasterVersion (0 makes a plug-in refuse).
  void SetHostVersion(std::intptr_t version) { hostVersion_ = version; }
  // Answered to audioMasterGetCurrentProcessLevel: an offline render says
  // kVstProcessLevelOffline.
  void SetProcessLevel(std::intptr_t level) { processLevel_ = level; }
  // What answers the plug-in's audioMasterSizeWindow (width, height) for
  // its editor; without one the host refuses.
  std::function<bool(std::int32_t, std::int32_t)> sizeWindow;

  // What the plug-in sent back.
  // A copy: plug-ins report automation from any thread (a preset switch
  // off the audio thread, for one).
  std::vector<Vst2Automation> Automations() const;
  const std::vector<platform::vst2::VstMidiEvent>& MidiOut() const { return midiOut_; }
  std::int32_t IOChangedCount() const { return ioChanged_; }
  void ClearReports();

  platform::vst2::AEffect* Effect() const { return effect_; }

 private:
  static std::intptr_t Callback(platform::vst2::AEffect* effect, std::int32_t opcode, std::int32_t index,
                                std::intptr_t value, void* ptr, float opt);
  std::intptr_t Answer(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt);
  std::string Text(std::int32_t opcode, std::int32_t index, std::size_t room) const;

  void* library_ = nullptr;
  platform::vst2::AEffect* effect_ = nullptr;
  bool opened_ = false;
  bool resumed_ = false;
  double sampleRate_ = 44100.0;
  std::int32_t maxBlock_ = 512;
  std::intptr_t hostVersion_ = platform::vst2::kVstVersion;
  std::intptr_t processLevel_ = platform::vst2::kVstProcessLevelUnknown;
  platform::vst2::VstTimeInfo timeInfo_{};
  mutable std::mutex automationsLock_;
  std::vector<Vst2Automation> automations_;
  std::vector<platform::vst2::VstMidiEvent> midiOut_;
  std::int32_t ioChanged_ = 0;
  std::string error_;
};

}  // namespace vellisant::tools
