#pragma once
// One plug-in instance as the validation battery sees it, behind one small
// interface with a VST 2.4 and a VST 3 form, each driven through the host
// tool and so through the binary interface alone. Values are normalised
// (0..1); audio is stereo in, stereo out, the side-chain silent.
//
// Threads: Process is the audio thread's; SetParameter may come from one
// other thread at the same time (that is how hosts automate); everything
// else from the thread that made the instance, which is also the GUI
// thread of an open editor.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vellisant::validate {

enum class Format { kVst2, kVst3 };

class PluginUnderTest {
 public:
  virtual ~PluginUnderTest() = default;

  // Loads the library and makes one instance; false with the reason in
  // `error` when that fails.
  virtual bool Open(std::string& error) = 0;
  // Prepares (or prepares again) for the rate and largest block, and starts
  // processing.
  virtual void Start(double sampleRate, std::int32_t maxBlock) = 0;
  // Stops processing and deactivates; Start may follow.
  virtual void Stop() = 0;
  // Destroys the instance and unloads the library.
  virtual void Close() = 0;

  virtual std::string Name() = 0;
  virtual std::string Vendor() = 0;
  virtual std::int32_t ParameterCount() = 0;
  virtual std::string ParameterName(std::int32_t index) = 0;
  virtual double GetParameter(std::int32_t index) = 0;
  // Takes effect at the next block at the latest.
  virtual void SetParameter(std::int32_t index, double value) = 0;
  // The parameter's text for a value; the value of a text, false when the
  // format has no such conversion or the text is refused.
  virtual std::string ValueToText(std::int32_t index, double value) = 0;
  virtual bool TextToValue(std::int32_t index, const std::string& text, double& value) = 0;

  virtual void Process(float* const* inputs, float* const* outputs, std::int32_t frames) = 0;
  virtual std::int32_t Latency() = 0;

  virtual std::vector<unsigned char> SaveState() = 0;
  virtual bool LoadState(const std::vector<unsigned char>& state) = 0;

  // The editor in a host window on the X display that DISPLAY names, as
  // the format's hosts open it; false with the reason when it does not
  // open. Pump runs the host's GUI loop for `ms` (idle calls, the run loop,
  // the window's events); Close takes the editor down. Both do nothing
  // while no editor is open. From the thread that made the instance.
  virtual bool OpenEditor(std::string& error) = 0;
  virtual void PumpEditor(int ms) = 0;
  virtual void CloseEditor() = 0;
};

std::unique_ptr<PluginUnderTest> MakePluginUnderTest(Format format, const std::string& path);

}  // namespace vellisant::validate
