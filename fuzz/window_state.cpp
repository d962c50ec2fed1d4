// Feeds arbitrary bytes as a window state file ("<id>.winstate", root
// "ControlState") to a shown window whose children keep state of their own
// (edits, a splitter, a tab set, value controls, a scroll bar, a zoomer, a
// collapsable panel), as the window's first layout reads it: files over
// the reader's 1 MiB are skipped as it skips them. After each input the
// window takes its first state back, so every input meets the same window.

#include "GuiFuzz.h"
#include "controls/core/MControl.h"
#include "controls/core/MXmlLoader.h"
#include "foundation/MException.h"
#include "streams/MMemoryStream.h"
#include "streams/xml/MXMLItem.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

const char kDescription[] = R"(<control>
  <top>
    <panel id="panel" collapsable="1"><top><edit id="name"/><multilineedit id="notes"/></top></panel>
    <splitter id="split"><control id="first"/><control id="second"/></splitter>
    <tabset id="tabs"><item text="One"/><item text="Two"/><item text="Three"/></tabset>
    <tracker id="depth"><value type="percents" value="0.5"/></tracker>
    <knob id="rate"><value type="frequency"/></knob>
    <scrollbar id="scroll"/>
    <checkbox id="check"/>
    <zoomer id="zoom"><control id="inner"/></zoomer>
  </top>
</control>)";

MControl* window = nullptr;
MXMLItem* first = nullptr;

void Apply(MXMLItem& state) {
  try {
    window->LoadState(state);
  } catch (const MException&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartOffscreenWindows();
  MControl::MXmlLoader::Initialize();
  window = new MControl(nullptr, MString("fuzzwindow"));
  window->size = {400, 300};
  MMemoryStream text;
  text.Write(reinterpret_cast<const uint8_t*>(kDescription), int32_t(std::strlen(kDescription)));
  text.Seek(0, MStream::kFromBeginning);
  MXMLItem description(MString("document"));
  if (!description.Load(text)) __builtin_trap();
  window->LoadFromXML(description);
  window->flags.savewindowpos = true;
  window->flags.savewindowsize = true;
  MakeOffscreenWindow(*window);
  first = new MXMLItem(MString("ControlState"));
  window->SaveState(*first);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  MMemoryStream input;
  input.AttachBuffer(const_cast<uint8_t*>(data), int32_t(size));
  MXMLItem state(MString("ControlState"));
  try {
    if (!state.Load(input)) return 0;
  } catch (const MException&) {
    return 0;
  }
  Apply(state);
  MXMLItem saved(MString("ControlState"));
  try {
    window->SaveState(saved);
  } catch (const MException&) {
  }
  Apply(*first);
  return 0;
}
