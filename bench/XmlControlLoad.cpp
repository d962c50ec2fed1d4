// Loading a window description of 300 controls (a caption row along the top,
// buttons down the left, trackers with frequency values down the right and a
// grid of 20 panels, each a 3 x 3 grid of knobs with percent values over a
// bottom row of two texts and a check box) into a fresh window, in ms per
// load. The peer, timed in the same loop, builds the same tree by direct
// construction: "ratio" is the loader's time over the peer's.
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/content/MControlContent.h"
#include "controls/content/MPanel.h"
#include "controls/core/MXmlLoader.h"
#include "controls/values/MKnob.h"
#include "controls/values/MTracker.h"
#include "graphics/base/TestStyle.h"
#include "streams/MMemoryStream.h"
#include "streams/module/MModule.h"
#include "streams/xml/MXMLItem.h"
#include "values/MUnitValues.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutSide.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <string>

namespace {

// Both builders take their loop counts from these constants, so a change here alters the
// description and the peer's tree together. They give 10 + 10 + 20 outer controls, plus 20 panels
// of 1 + 9 + 3 controls each (the panel, its knobs and the fixed bottom row): 40 + 260 = 300.
constexpr int kCaptions = 10;
constexpr int kButtons = 10;
constexpr int kTrackers = 20;
constexpr int kPanels = 20;
constexpr int kKnobs = 9;

// Any change to an element or attribute here needs its counterpart in BuildByHand, or the ratio
// compares two different windows. Knob ids restart at k0 in each panel, in both versions.
std::string Description() {
  std::string xml = "<control id=\"bench\" sizex=\"1000\" sizey=\"700\"><top deflayoutbordery=\"2\">";
  for (int i = 0; i < kCaptions; ++i) xml += "<static caption=\"Band " + std::to_string(i) + "\" space=\"4\"/>";
  xml += "</top><left>";
  for (int i = 0; i < kButtons; ++i) xml += "<button id=\"b" + std::to_string(i) + "\" caption=\"Preset\"/>";
  xml += "</left><right>";
  for (int i = 0; i < kTrackers; ++i)
    xml += "<tracker id=\"t" + std::to_string(i) + "\"><value type=\"frequency\" value=\"440\"/></tracker>";
  xml += "</right><grid columns=\"5\">";
  for (int p = 0; p < kPanels; ++p) {
    xml += "<panel id=\"band" + std::to_string(p) + "\"><grid columns=\"3\" layoutspace=\"2\">";
    for (int k = 0; k < kKnobs; ++k)
      xml += "<knob id=\"k" + std::to_string(k) + "\"><value type=\"percents\" value=\"0.5\" default=\"0.5\"/></knob>";
    xml += "</grid><bottom><static caption=\"Depth\"/><static caption=\"Rate\"/><checkbox caption=\"On\"/></bottom>";
    xml += "</panel>";
  }
  xml += "</grid></control>";
  return xml;
}

// Placeholder content for the constructors; the visible text is set afterwards through SetCaption.
MContentRef Text(const char* text) { return MContentRef::FromText(MString(text), 24); }

// The same window as Description, built by hand.
MWindow* BuildByHand() {
  auto* window = new MWindow(nullptr, MString("bench"));
  window->size = {1000, 700};
  auto* top = new MLayoutTop(window);
  // Counterpart of deflayoutbordery="2" in the description, as placement = 4 below is of
  // space="4".
  top->SetDefaultBorder(-1, 2);
  for (int i = 0; i < kCaptions; ++i) {
    auto* caption = new MStatic(window, MString(), Text(""), false);
    // The joined std::string dies at the end of this statement, so its text goes through
    // CreateCopy. Literals such as "Preset" last for the whole run and use the plain constructor.
    caption->SetCaption(MString::CreateCopy(("Band " + std::to_string(i)).c_str()), MCaptionType::Normal);
    top->AppendControl(*caption);
    caption->placement = 4;
  }
  auto* left = new MLayoutLeft(window);
  for (int i = 0; i < kButtons; ++i) {
    auto* button = new MButton(window, MString::CreateCopy(("b" + std::to_string(i)).c_str()), Text(""));
    button->SetCaption(MString("Preset"), MCaptionType::Normal);
    left->AppendControl(*button);
  }
  auto* right = new MLayoutRight(window);
  for (int i = 0; i < kTrackers; ++i) {
    auto* value = new MValueFrequency(MValueLink<double>::Holding(440.0), 20.0, 20000.0);
    right->AppendControl(*new MTracker(window, MString::CreateCopy(("t" + std::to_string(i)).c_str()), value, true));
  }
  auto* grid = new MLayoutGrid(window, 5, 0);
  for (int p = 0; p < kPanels; ++p) {
    auto* panel = new MPanel(window, MString::CreateCopy(("band" + std::to_string(p)).c_str()), true);
    grid->AppendControl(*panel);
    // From here the parent is the panel, not the window, which mirrors the nesting inside the
    // panel element.
    auto* knobs = new MLayoutGrid(panel, 3, 0);
    knobs->SetSpace(2);
    for (int k = 0; k < kKnobs; ++k) {
      auto* value = new MValuePercents(MValueLink<double>::Holding(0.5), 0.0, 1.0);
      knobs->AppendControl(*new MKnob(panel, MString::CreateCopy(("k" + std::to_string(k)).c_str()), value, true));
    }
    auto* bottom = new MLayoutBottom(panel);
    for (const char* name : {"Depth", "Rate"}) {
      auto* label = new MStatic(panel, MString(), Text(""), false);
      label->SetCaption(MString(name), MCaptionType::Normal);
      bottom->AppendControl(*label);
    }
    // The link stays empty because the description gives the check box no value element.
    auto* box = new MCheckBox(panel, MString(), Text(""), MValueLink<uint8_t>());
    box->SetCaption(MString("On"), MCaptionType::Normal);
    bottom->AppendControl(*box);
  }
  // The caller owns the returned window and must delete it.
  return window;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The description is parsed once, before the loop, and the same document serves every load, so the
// timings cover building controls from a parsed tree and not reading XML text.
void BM_LoadWindowDescription(benchmark::State& state) {
  MModule module;
  vellisant::test::TestStyle style;
  // Declared after the style, so it is destroyed first and the default style never outlives its
  // object.
  vellisant::test::ScopedDefaultStyle scope(&style);
  const std::string text = Description();
  MMemoryStream stream;
  stream.Write(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
  // Rewinds so that Load starts at the first byte and not behind the text just written.
  stream.Seek(0, MStream::kFromBeginning);
  MXMLItem document(MString("document"));
  if (!document.Load(stream)) {
    state.SkipWithError("the description does not parse");
    return;
  }
  // Done before any clock reading, so its cost falls into no load.
  MControl::MXmlLoader::Initialize();
  double loader = 0, peer = 0;
  int32_t controls = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    {
      // The inner scope destroys the window before the next clock reading. Teardown thus counts in
      // the loader's time, just as it does in the peer's.
      std::unique_ptr<MWindow> window(new MWindow(nullptr, MString()));
      window->LoadFromXML(document);
      // Must be read while the window still exists; the last iteration's value is the one
      // reported.
      controls = window->children.GetCount();
    }
    // One reading ends the loader's span and starts the peer's, so both run back to back in each
    // iteration under similar conditions.
    auto middle = std::chrono::steady_clock::now();
    { std::unique_ptr<MWindow> window(BuildByHand()); }
    auto end = std::chrono::steady_clock::now();
    loader += Seconds(middle - start);
    peer += Seconds(end - middle);
    // Only the loader's span is reported as the benchmark's time; the peer appears in the counters
    // alone.
    state.SetIterationTime(Seconds(middle - start));
  }
  const double n = double(state.iterations());
  // Sums are in seconds, hence the factor 1000. With 500 iterations, 3 s for the loader and 2 s
  // for the peer give 6 ms, 4 ms and a ratio of 1.5.
  state.counters["ms_per_load"] = 1000.0 * loader / n;
  state.counters["peer_ms_per_build"] = 1000.0 * peer / n;
  // A peer sum of zero gives a ratio of 0 instead of a division by zero.
  state.counters["ratio"] = peer > 0 ? loader / peer : 0.0;
  state.counters["window_children"] = controls;
}
// UseManualTime makes the library use the values given to SetIterationTime; without it the peer's
// build would count in the reported time.
BENCHMARK(BM_LoadWindowDescription)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
