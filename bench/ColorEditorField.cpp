// The colour field's repaints (ms, off-screen): PaintSquare in each mode,
// and one drag move on the square, which repaints the strip and draws the
// whole field; the same move inside the colour editor, whose handler
// brings every tracker and the hex field to the new colour. The goal is
// under 16 ms per drag move.
#include "display/offscreen/offscreen_backend.h"
#include "editors/misc/MColorEditor.h"
#include "editors/misc/MColorEditorField.h"
#include "foundation/threads/MEventProcessor.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/base/MInputEvent.h"
#include "streams/MStdFileStream.h"
#include "streams/module/MModule.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MWindows.h"
#include "windowing/styles/MTexturedStyle.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Answers any standard colour with opaque black, so drawing the field needs no colour from a
// style.
class PlainDrawer : public MDrawerToMBitmap {
 public:
  explicit PlainDrawer(MBitmap* target) : MDrawerToMBitmap(target) {}
  MColor GetColor(MStdColor) const override { return MColor::FromRGBA(0, 0, 0, 255); }
};

// Sets up what a colour field needs without a real display: the window system on the off-screen
// backend, a style loaded from a file, and the MWindows instance holding both. The instance is
// created before the field and must outlive it.
struct Context {
  Context() {
    auto* system = new MNativeWindowSystem(std::make_unique<vellisant::platform::offscreen_backend>());
    auto* style = new MTexturedStyle;
    MStdFileStream file(MString(VELLISANT_STYLE_FILE), MStdFileStream::kRead);
    style->Load(file);
    MWindows::CreateInstance(&module, style, system);
    field = std::make_unique<MColorEditorField>(nullptr, MString("field"));
    // Edges are inclusive: 0 to 311 and 0 to 255 make 312 x 256 pixels, the size of the image the
    // field is drawn into.
    field->clientRect = {0, 0, 311, 255};
    image.Create({312, 256}, false);
  }
  ~Context() {
    // As a member, the field would be destroyed only after this body has run, when the MWindows
    // instance is already gone; the reset puts it first.
    field.reset();
    delete MWindows::GetInstance();
    // Clears the global pointer, which would otherwise still name the deleted instance when the
    // next benchmark builds its Context.
    MWindows::SetInstance(nullptr);
  }
  MModule module;  // FreeType
  std::unique_ptr<MColorEditorField> field;
  MBitmap image;
};

void PaintSquare(benchmark::State& state) {
  Context context;
  context.field->mode = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    context.field->PaintSquare();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(PaintSquare)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void DragMoveOnTheSquare(benchmark::State& state) {
  Context context;
  MColorEditorField& field = *context.field;
  // No press event is sent; setting the flag by hand makes the moves below count as a drag.
  field.flags.leftPressed = true;
  MInputEvent event;
  event.type = kInputMove;
  event.modifiers = 1;
  int32_t step = 0;
  for (auto _ : state) {
    // Both coordinates stay within 0 to 255, inside the client rectangle. At step 40, x is 40 and
    // y is 280 & 255 = 24. The path repeats after 256 steps, so successive moves land on different
    // points.
    event.x = step & 255;
    event.y = (step * 7) & 255;
    ++step;
    field.HandleEvent(event);
    PlainDrawer drawer(&context.image);
    field.DrawContent(drawer);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(DragMoveOnTheSquare)->Unit(benchmark::kMillisecond);

void DragMoveInTheEditor(benchmark::State& state) {
  Context context;
  // Declared after the context, so it is destroyed first, while the MWindows instance still
  // exists.
  MColorEditor editor(nullptr, MString("editor"), MValueLink<MColor>());
  editor.SetColor(MValueLink<MColor>::Holding(MColor::FromRGBA(200, 100, 50, 255)), true);
  // This is the editor's own field, not the one in the context; it gets the same rectangle so that
  // the two drag figures can be compared and the context's image fits it.
  MColorEditorField& field = *editor.field;
  field.clientRect = {0, 0, 311, 255};
  field.flags.leftPressed = true;
  MInputEvent event;
  event.type = kInputMove;
  event.modifiers = 1;
  int32_t step = 0;
  for (auto _ : state) {
    event.x = step & 255;
    event.y = (step * 7) & 255;
    ++step;
    field.HandleEvent(event);
    // Run inside the timed loop, so that events queued by the move are paid for by that move and
    // do not pile up over the iterations.
    GetGlobalEventProcessor().ProcessPendingEvents();
    PlainDrawer drawer(&context.image);
    field.DrawContent(drawer);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(DragMoveInTheEditor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
