#pragma once
// The signal generator editor's child windows on the off-screen backend
// of the dialog tests: the editor in a laid-out window, scripted answers
// to the file dialog and the error window, and the audio files the tests
// write into the temporary home.

#include "dialogs/DialogAnswers.h"
#include "dialogs/DialogFixture.h"
#include "dialogs/MFileDialog.h"
#include "dialogs/MFileListBox.h"
#include "dialogs/MFileSelector.h"
#include "editors/signal/MSignalGeneratorEditor.h"
#include "editors/signal/MSignalGeneratorReference.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MEventProcessor.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vellisant::test {

// Counts the records of one event.
class EventCounter : public MEventTarget {
 public:
  void OnNotify(MOnNotifyParams& params) { sources.push_back(params.source); }
  void OnItem(MOnItemParams<int32_t>& params) { items.push_back(params.item); }
  std::vector<MObject*> sources;
  std::vector<int32_t> items;
};

// Tells when the control that owns it goes.
class GoneSentinel : public MObject {
 public:
  explicit GoneSentinel(bool& flag) : gone(flag) {}
  ~GoneSentinel() override { gone = true; }
  bool& gone;
};

// One second of 16-bit mono PCM at 44.1 kHz per tone (Hz), 0.8 of full
// scale; no tones: a file without samples.
inline std::string WavBytes(const std::vector<double>& tones, int32_t rate = 44100) {
  std::vector<int16_t> samples;
  for (double tone : tones)
    for (int32_t i = 0; i < rate; ++i)
      samples.push_back(int16_t(std::lround(0.8 * 32767.0 * std::sin(2.0 * M_PI * tone * i / rate))));
  std::string out;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(char(v));
    out.push_back(char(v >> 8));
  };
  const uint32_t data = uint32_t(samples.size() * 2);
  out += "RIFF";
  u32(36 + data);
  out += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(uint32_t(rate));
  u32(uint32_t(rate) * 2);
  u16(2);
  u16(16);
  out += "data";
  u32(data);
  for (int16_t s : samples) u16(uint16_t(s));
  return out;
}

// The 44-byte header of 8-bit mono PCM at 44.1 kHz with `frames` frames;
// the caller makes the file that long (a sparse file takes no disk).
inline std::string Wav8Header(uint32_t frames) {
  std::string out = "RIFF";
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
  };
  u32(36 + frames);
  out += "WAVEfmt ";
  for (uint32_t v : {16u, 0x00010001u, 44100u, 44100u, 0x00080001u}) u32(v);
  out += "data";
  u32(frames);
  return out;
}

class SignalWindowsTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    answers = std::make_unique<Answers>(*system);
    // Counts the modal windows that open (a message among them).
    system->beforeModalLoop = [this] {
      ++modalLoops;
      answers->event.Post(MOnNotifyParams{nullptr, nullptr});
      system->SendForceExecuteEvents();
    };
  }
  void TearDown() override {
    // The editor goes first: a generator a test bound it to has gone with
    // the test's body, and a pending change must not reach it.
    system->beforeModalLoop = nullptr;
    editor = nullptr;
    window.reset();
    Deliver();
    answers.reset();
    DialogTest::TearDown();
  }
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }

  // The editor in an open, laid-out window of 600 x 400.
  MSignalGeneratorEditor& Make(const MSignalGeneratorReference& reference, uint32_t kind = 0) {
    window = std::make_unique<MControl>(nullptr, MString("window"));
    window->size = {600, 400};
    editor = new MSignalGeneratorEditor(window.get(), MString("SignalGenerator"), reference, kind, 1);
    window->SetClientControl(editor);
    OpenLaidOut(*window, *system, *backend);
    Deliver();
    return *editor;
  }

  // The file dialog's step: the extensions of its filter are recorded,
  // then the file in the folder is chosen with OK (an empty name cancels).
  void ChooseFile(const std::string& folder, const std::string& name) {
    answers->Window<MFileDialog>([this, folder, name](MFileDialog& d) {
      std::vector<std::string> listed;
      if (d.filters != nullptr && d.filters->GetCount() == 1)
        for (int32_t i = 0; i < (*d.filters)[0]->extensions.GetCount(); ++i)
          listed.push_back(Text((*d.filters)[0]->extensions.GetAt(i)));
      filterSeen.push_back(listed);
      folderSeen.push_back(Text(d.GetPath()));
      if (name.empty()) {
        d.cancelButton->Click(0, 0);
        Deliver();
        return;
      }
      d.SetPath(FromUTF8String(folder), false);
      MFileListBox& list = *d.selector->list;
      list.SetSelected(list.FindItemByName(FromUTF8String(name)), false);
      d.okButton->Click(0, 0);
      Deliver();
    });
  }

  std::string Sounds() const { return Home() + "/sounds"; }
  std::string Sound(const std::string& name, const std::string& bytes) const {
    return WriteFile("sounds/" + name, bytes);
  }

  std::unique_ptr<MControl> window;
  MSignalGeneratorEditor* editor = nullptr;  // a child of the window
  std::unique_ptr<Answers> answers;
  int modalLoops = 0;
  std::vector<std::vector<std::string>> filterSeen;
  std::vector<std::string> folderSeen;
};

}  // namespace vellisant::test
