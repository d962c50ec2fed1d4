// Parsing rich text: a help page of about 5 KB with tag sets and tables, and
// a run of short menu captions (time per caption).

#include "richtext/MSTML.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

// Builds the page from the tag set definitions and then whole rows until it reaches 5000 bytes, so
// it may run over by part of a row. The rows use the tag sets' names as tags, so the definitions
// must stay in front.
std::string HelpPage() {
  std::string page =
      "<tagset name=\"controlname\"><b><cblue></tagset><tagset name=\"info\"><i></tagset>"
      "<tagset name=\"range\"><cgreen></tagset><l2>Help</l2><hline>";
  while (page.size() < 5000) {
    page +=
        "<tr padding=2 border=1><td valign=center width=MaxStdIconSizeX fillalpha=50 padding=3>"
        "<img icon=help></td><td><controlname>Knob</controlname> <info>Turn it to set the value; "
        "double-click to type one.</info> Range <range>0 to 100</range>.</td></tr>"
        "<li size=1>Drag up or down.</li><li>Shift for fine steps.</li><p>";
  }
  return page;
}

// The string is made once outside the loop. Each iteration constructs, fills and destroys a
// document, so the time includes freeing the parsed tree.
void BM_ParseHelpPage(benchmark::State& state) {
  const MString text = MString::CreateCopy(HelpPage().c_str());
  for (auto _ : state) {
    MSTML document;
    document.SetText(text);
    benchmark::DoNotOptimize(document.children.GetCount());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * text.GetLength());
}
BENCHMARK(BM_ParseHelpPage);

// All 200 strings are prepared first, so building them is not timed. An iteration parses every one
// into a document of its own, and the time shown by the benchmark is for the whole run of 200.
void BM_ParseMenuCaptions(benchmark::State& state) {
  std::vector<MString> captions;
  for (int i = 0; i < 200; ++i) {
    const std::string caption = "<tr><td autosize=1><img number=0 align=center valign=center></td><td>Preset " +
                                std::to_string(i) + " <cdark>Ctrl+" + std::to_string(i % 10) + "</cdark></td></tr>";
    captions.emplace_back(MString::CreateCopy(caption.c_str()));
  }
  for (auto _ : state) {
    for (const MString& caption : captions) {
      MSTML document;
      document.SetText(caption);
      benchmark::DoNotOptimize(document.children.GetCount());
    }
  }
  // Reported per caption.
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(captions.size()));
}
BENCHMARK(BM_ParseMenuCaptions)->Unit(benchmark::kMicrosecond);

}  // namespace
