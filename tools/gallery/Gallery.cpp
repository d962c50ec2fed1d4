/*
 * Shows a sample window and a series of dialogs one at a time, waits for each to settle, saves its
 * picture and collects what its controls drew. Run creates a Runner, whose style installs
 * RecordingRenderer; that paints through RecordingDrawer, which compares pixels before and after a
 * draw and files the result by control in the Recorder behind gRecorder. Runner::Advance steps a
 * window through its phases, called from a plain loop for modeless windows and from posted events
 * inside a modal dialog's own loop. Screenshot then copies the window's records into the Report.
 * gRecorder must be set before a window is watched, since Screenshot and Forget use it unchecked.
 */
#include "Gallery.h"

#include "SampleWindow.h"
#include "XCapture.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/core/MControl.h"
#include "dialogs/MFileDialog.h"
#include "dialogs/MMessageDialogWindow.h"
#include "dialogs/MProgressWindow.h"
#include "display/window/window_backend.h"
#include "foundation/MException.h"
#include "foundation/threads/MEvent.h"
#include "foundation/threads/MEventProcessor.h"
#include "graphics/AlignedTextOut.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "help/MContextHelp.h"
#include "streams/MEncoding.h"
#include "streams/MStdFileStream.h"
#include "streams/module/MModule.h"
#include "values/MContentRef.h"
#include "windowing/MNativeWindowSystem.h"
#include "windowing/MRenderer_MBitmap.h"
#include "windowing/MWindowSystem.h"
#include "windowing/MWindows.h"
#include "windowing/styles/MTexturedStyle.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <thread>
#include <typeinfo>
#include <zlib.h>

namespace gallery {

// Each channel is converted from sRGB to linear light before weighting, so black gives 0 and white
// gives 1. Alpha is ignored.
double RelativeLuminance(MColor c) {
  const auto channel = [](uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.red) + 0.7152 * channel(c.green) + 0.0722 * channel(c.blue);
}

double ContrastRatio(MColor a, MColor b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  // The lighter colour goes on top, so argument order does not matter. Equal colours give 1, and
  // black on white gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

bool Inside(const MRect& inner, const MRect& outer) {
  // Touching edges count as inside.
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

}  // namespace

bool Clipped(const TextRecord& text) {
  // Judged by the ink the text would have uncut, not by what was drawn. A text without ink, such
  // as a blank, is not clipped.
  return !text.full.IsEmpty() && (!Inside(text.full, text.clip) || !Inside(text.full, text.controlRect));
}

namespace {

using Clock = std::chrono::steady_clock;

MString Text(const char* text) { return MString::CreateCopy(text); }

MRect Grow(const MRect& r, int32_t x, int32_t y) {
  // The first pixel makes a rectangle of one pixel, edges included; (3, 4) followed by (7, 2)
  // gives left 3, top 2, right 7, bottom 4.
  if (r.IsEmpty()) return MRect{x, y, x, y};
  return {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x), std::max(r.bottom, y)};
}

std::string NameOf(MControlBase& control) {
  std::string name = typeid(control).name();
  // Itanium names of plain classes are "<length><name>".
  size_t digits = 0;
  while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) ++digits;
  // "9MCheckBox" becomes "MCheckBox". A class in a namespace has a mangled name that does not
  // begin with a digit and stays as it is.
  name = name.substr(digits);
  const std::string id = ToUTF8String(control.id);
  return id.empty() ? name : name + " \"" + id + "\"";
}

// --- PNG ---------------------------------------------------------------------------------------

void PutBig(std::string& out, uint32_t v) {
  // Most significant byte first, as PNG requires: 258 is written as 0, 0, 1, 2.
  for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
}

void Chunk(std::string& out, const char* type, const std::string& data) {
  // The length counts the data alone, while the checksum below covers the type and the data.
  PutBig(out, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  PutBig(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// 8-bit RGB, rows top first.
void WritePng(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& rgb) {
  std::string raw;
  raw.reserve(size_t(height) * (width * 3 + 1));
  for (int32_t y = 0; y < height; ++y) {
    // Each row starts with a filter byte, 0 for unfiltered; this is the extra byte per row in the
    // reserve above.
    raw += char(0);
    raw.append(reinterpret_cast<const char*>(rgb.data()) + size_t(y) * width * 3, size_t(width) * 3);
  }
  // An upper bound to size the buffer; compress2 replaces it with the real length, to which packed
  // is then cut.
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                uLong(raw.size()), 6) != Z_OK)
    throw std::runtime_error("cannot compress " + path);
  packed.resize(packedSize);
  std::string header;
  PutBig(header, uint32_t(width));
  PutBig(header, uint32_t(height));
  // The explicit length keeps the zero bytes, at which a plain C string would end.
  header += std::string("\x08\x02\x00\x00\x00", 5);
  std::string file = "\x89PNG\r\n\x1a\n";
  Chunk(file, "IHDR", header);
  Chunk(file, "IDAT", packed);
  Chunk(file, "IEND", "");
  std::ofstream out(path, std::ios::binary);
  out << file;
  // A file that failed to open also fails here, so this one check covers opening and writing.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

// --- recording ---------------------------------------------------------------------------------

struct Recorder {
  std::string window;
  // By control, with the control's top-level window; only compared, never
  // followed, since controls come and go.
  std::map<MControlBase*, std::pair<MControlBase*, std::vector<TextRecord>>> texts;
  // Holds one symbol per control, the latest, whereas texts keeps a list because a control may
  // draw several.
  std::map<MControlBase*, std::pair<MControlBase*, SymbolRecord>> symbols;
};

// Null outside Runner::All; the drawers then paint without recording.
Recorder* gRecorder = nullptr;

MControlBase* TopOf(MControlBase& control) {
  MControlBase* top = &control;
  while (top->parent != nullptr) top = top->parent;
  return top;
}

// Copies row by row with both edges included. The rectangle must lie within the bitmap, as the
// index is not checked; callers pass one cut down by Visible.
std::vector<MColor> Pixels(const MBitmap& bitmap, const MRect& r) {
  std::vector<MColor> out;
  for (int32_t y = r.top; y <= r.bottom; ++y)
    for (int32_t x = r.left; x <= r.right; ++x) out.push_back(bitmap.GetPixels()[int64_t(y) * bitmap.GetWidth() + x]);
  return out;
}

MRect Visible(const MBitmap& bitmap) {
  // A clip rectangle may reach past the bitmap, so it is cut to the bitmap's bounds before pixels
  // are read.
  return MRect::Intersect(bitmap.GetClipRect(), {0, 0, bitmap.GetWidth() - 1, bitmap.GetHeight() - 1});
}

bool Meet(const MRect& a, const MRect& b) {
  // Edges are inclusive: a right edge of 9 meets a left edge of 9 but not one of 10.
  return !a.IsEmpty() && !b.IsEmpty() && a.left <= b.right && b.left <= a.right && a.top <= b.bottom &&
         b.top <= a.bottom;
}

// The first shown control drawn inside `control` (at `origin` in the
// coordinates of the text) whose rectangle meets the ink.
std::string Covering(MControlBase& control, MVector2DT<int32_t> origin, const MRect& ink) {
  for (MControlBase* child : control.children) {
    // A hidden child takes its whole subtree out of the search.
    if (!child->flags.visible) continue;
    const MVector2DT<int32_t> at{origin.x + child->position.x, origin.y + child->position.y};
    // Position 10 with size 20 covers 10 to 29, hence the -1.
    const MRect rect{at.x, at.y, at.x + child->size.x - 1, at.y + child->size.y - 1};
    // An Empty control does not count as covering, but its children are still searched below.
    if (child->controlType != MControlType::Empty && Meet(rect, ink)) return NameOf(*child);
    const std::string inner = Covering(*child, at, ink);
    if (!inner.empty()) return inner;
  }
  return std::string();
}

// Measures ink by copying the target's pixels around the inherited draw call. With whole_ false it
// only draws, since a partial paint would give partial records.
class RecordingDrawer : public MDrawerUsingStyle<MDrawerToMBitmap> {
 public:
  RecordingDrawer(MControlBase* control, MBitmap* target, bool whole)
      : MDrawerUsingStyle(control, target, false), whole_(whole) {}

  // True while the control's background is drawn; PaintControl clears it before the content, so
  // bitmaps in the content are not taken for check symbols.
  bool background = true;

  void AlignedTextOut(MFont* font, const MRect& rect, const MString& text, uint8_t flags, MColor color,
                      MColorOp op) override {
    MBitmap* target = GetTarget();
    if (!whole_ || gRecorder == nullptr || GetControl() == nullptr || target == nullptr ||
        target->GetPixels() == nullptr || font == nullptr || text.IsEmpty()) {
      MDrawerUsingStyle::AlignedTextOut(font, rect, text, flags, color, op);
      return;
    }
    const MRect clip = Visible(*target);
    // Has to be copied before the draw call; it serves both to find the changed pixels and as the
    // background for the contrast.
    const std::vector<MColor> before = clip.IsEmpty() ? std::vector<MColor>() : Pixels(*target, clip);
    MDrawerUsingStyle::AlignedTextOut(font, rect, text, flags, color, op);

    TextRecord record;
    record.window = gRecorder->window;
    record.control = NameOf(*GetControl());
    record.text = ToUTF8String(text);
    record.controlRect = {0, 0, GetControl()->GetCurrentWidth() - 1, GetControl()->GetCurrentHeight() - 1};
    record.color = color;
    record.enabled = (GetDrawState() & kDrawStateEnabled) != 0;
    record.drawn = MRect::Empty();
    record.clip = clip;
    std::vector<double> ratios;
    if (!clip.IsEmpty()) {
      const std::vector<MColor> after = Pixels(*target, clip);
      size_t i = 0;
      for (int32_t y = clip.top; y <= clip.bottom; ++y) {
        for (int32_t x = clip.left; x <= clip.right; ++x, ++i) {
          // before and after were read in the same row order as this loop, so i must advance for
          // unchanged pixels too.
          if (before[i] == after[i]) continue;
          record.drawn = Grow(record.drawn, x, y);
          const MColor under = before[i];
          const double a = color.alpha / 255.0;
          // Blends the text colour at full coverage instead of reading the drawn pixel, so that
          // antialiased edges do not lower the contrast. White at alpha 128 over black gives 128
          // per channel.
          const auto mix = [a](uint8_t fg, uint8_t bg) { return uint8_t(std::lround(fg * a + bg * (1 - a))); };
          const MColor ink{mix(color.blue, under.blue), mix(color.green, under.green), mix(color.red, under.red), 255};
          ratios.push_back(ContrastRatio(ink, under));
        }
      }
    }
    if (!ratios.empty()) {
      std::sort(ratios.begin(), ratios.end());
      // Skips the lowest twentieth: of 200 sorted ratios it takes index 10. Below 20 pixels the
      // index is 0, the lowest ratio.
      record.contrast = ratios[ratios.size() / 20];
    }
    record.full = FullInk(font, rect, text, flags, color, op);
    record.coveredBy = Covering(*GetControl(), {0, 0}, record.full);
    // Appends, because one paint may draw several texts; DrawControl has already erased those of
    // the previous whole paint.
    auto& entry = gRecorder->texts[GetControl()];
    entry.first = TopOf(*GetControl());
    entry.second.push_back(record);
  }

  void DrawBitmapAligned(const MRect& dst, MBitmap* src, const MRect& srcRect, uint8_t flags, uint8_t alpha,
                         MColorOp op) override {
    // Only check boxes are recorded here, radio buttons being check boxes with a group; bitmaps of
    // other controls are just drawn.
    auto* box = dynamic_cast<MCheckBox*>(GetControl());
    MBitmap* target = GetTarget();
    if (!whole_ || !background || box == nullptr || gRecorder == nullptr || target == nullptr ||
        target->GetPixels() == nullptr) {
      MDrawerUsingStyle::DrawBitmapAligned(dst, src, srcRect, flags, alpha, op);
      return;
    }
    // Limited to the destination, so changes outside the symbol's place do not enter its ink.
    const MRect clip = MRect::Intersect(Visible(*target), dst);
    const std::vector<MColor> before = clip.IsEmpty() ? std::vector<MColor>() : Pixels(*target, clip);
    MDrawerUsingStyle::DrawBitmapAligned(dst, src, srcRect, flags, alpha, op);
    SymbolRecord record;
    record.window = gRecorder->window;
    record.control = NameOf(*box);
    record.state = box->GetState();
    record.radio = box->group != nullptr;
    record.area = clip;
    record.ink = MRect::Empty();
    if (!clip.IsEmpty()) {
      record.pixels = Pixels(*target, clip);
      size_t i = 0;
      for (int32_t y = clip.top; y <= clip.bottom; ++y)
        for (int32_t x = clip.left; x <= clip.right; ++x, ++i)
          if (before[i] != record.pixels[i]) record.ink = Grow(record.ink, x, y);
    }
    // Assignment replaces an earlier record, so the last bitmap drawn in the background is the one
    // kept.
    gRecorder->symbols[box] = {TopOf(*box), record};
  }

 private:
  // The ink of the same text in a bitmap large enough that nothing cuts it,
  // in the coordinates of `rect`'s target.
  MRect FullInk(MFont* font, const MRect& rect, const MString& text, uint8_t flags, MColor color, MColorOp op) {
    constexpr int32_t kMarginX = 400, kMarginY = 100;
    const int32_t w = std::max<int32_t>(1, int32_t(rect.Width())), h = std::max<int32_t>(1, int32_t(rect.Height()));
    // The margins surround the text on all sides: a rectangle of 50 x 20 gets a scratch bitmap of
    // 850 x 220.
    MBitmap scratch({w + 2 * kMarginX, h + 2 * kMarginY}, false);
    // The inverse differs from the text colour in each channel, as no whole number c equals 255 -
    // c, so fully covered pixels stand out from the ground.
    const MColor ground{uint8_t(255 - color.blue), uint8_t(255 - color.green), uint8_t(255 - color.red), 255};
    std::fill(scratch.GetPixels(), scratch.GetPixels() + int64_t(scratch.GetWidth()) * scratch.GetHeight(), ground);
    const MRect shifted = rect.Offset(kMarginX - rect.left, kMarginY - rect.top);
    MColor opaque = color;
    // The extent should not depend on the text's transparency; at a low alpha, faint edge pixels
    // could round back to the ground colour.
    opaque.alpha = 255;
    AlignedTextOutToBitmap(&scratch, GetTextShadowStrength(), font, shifted, text, flags, opaque,
                           op == MColorOp::None ? MColorOp::Alphablend : op);
    MRect ink = MRect::Empty();
    // Scans the whole scratch bitmap and moves each hit back to the target's coordinates: with
    // rect.left 10, column 405 becomes 405 - 400 + 10 = 15.
    for (int32_t y = 0; y < scratch.GetHeight(); ++y)
      for (int32_t x = 0; x < scratch.GetWidth(); ++x)
        if (!(scratch.GetPixels()[int64_t(y) * scratch.GetWidth() + x] == ground))
          ink = Grow(ink, x - kMarginX + rect.left, y - kMarginY + rect.top);
    return ink;
  }

  bool whole_;
};

// The bitmap renderer's drawing with the recording drawer: the same
// composition of control images, recorded only when a control is drawn
// whole.
class RecordingRenderer : public MRenderer_MBitmap {
 public:
  void DrawControl(MControlBase& control, const MRect& rect) override {
    if (control.controlType == MControlType::Empty) return;
    // Edges are inclusive, so a control of 100 x 20 is whole when the rectangle reaches from (0,
    // 0) to at least (99, 19). Set before the base class draws, because PaintControl reads it.
    whole_ = rect.left <= 0 && rect.top <= 0 && rect.right >= control.GetCurrentWidth() - 1 &&
             rect.bottom >= control.GetCurrentHeight() - 1;
    if (gRecorder != nullptr && whole_) {
      // A whole repaint replaces the control's records; without this, texts of earlier paints
      // would pile up. A partial repaint leaves them alone.
      gRecorder->texts.erase(&control);
      gRecorder->symbols.erase(&control);
    }
    MRenderer_MBitmap::DrawControl(control, rect);
  }

 protected:
  void PaintControl(MControlBase& control, MBitmap& image, const MRect& rect) override {
    RecordingDrawer drawer(&control, &image, whole_);
    image.SetClipRect(rect);
    control.DrawBackground(drawer);
    drawer.background = false;
    // A collapsed control shows its background only, so its content yields no records.
    if (!control.flags.collapsed) control.DrawContent(drawer);
  }

 private:
  bool whole_ = false;
};

class GalleryStyle : public MTexturedStyle {
 public:
  // Puts the recording renderer into the style, which is how painting by the window system reaches
  // the recorder.
  GalleryStyle() { renderer_ = new RecordingRenderer; }
};

// Shown siblings whose rectangles meet, below `control`.
void FindOverlaps(MControlBase& control, std::vector<std::string>& overlaps) {
  // Hidden, overlay and zero-sized children are left out together with everything below them. Only
  // siblings are compared, since a child lies over its parent by design.
  std::vector<MControlBase*> shown;
  for (MControlBase* child : control.children)
    if (child->flags.visible && !child->flags.overlaycontrol && child->size.x > 0 && child->size.y > 0)
      shown.push_back(child);
  for (size_t i = 0; i < shown.size(); ++i) {
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const MControlBase& a = *shown[i];
      const MControlBase& b = *shown[j];
      // Ends are exclusive here: a control at 0 with width 10 and its neighbour at 10 are apart.
      const bool apart = a.position.x + a.size.x <= b.position.x || b.position.x + b.size.x <= a.position.x ||
                         a.position.y + a.size.y <= b.position.y || b.position.y + b.size.y <= a.position.y;
      if (!apart) overlaps.push_back(NameOf(*shown[i]) + " / " + NameOf(*shown[j]));
    }
  }
  for (MControlBase* child : shown) FindOverlaps(*child, overlaps);
}

// --- running ---------------------------------------------------------------------------------

class Runner : public MEventTarget {
 public:
  Runner(const std::string& styleFile, const std::string& folder, Report& report) : folder_(folder), report_(report) {
    step.AddHandler(this, &Runner::OnStep);
    MStdFileStream file(MString::CreateCopy(styleFile.c_str()), MStdFileStream::kRead);
    auto* style = new GalleryStyle;
    // The style is loaded before MWindows receives it, and the instance exists before a window is
    // made.
    style->Load(file);
    system_ = MNativeWindowSystem::CreateX11();
    MWindows::CreateInstance(&module_, style, system_);
    context_ = MWindows::GetInstance();
  }
  ~Runner() override {
    delete context_;
    // Clears the global pointer, which would otherwise still refer to the deleted context.
    MWindows::SetInstance(nullptr);
  }

  void Pump(int32_t ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    // The deadline is checked between rounds only, so a slow handler can make the call last longer
    // than ms.
    while (Clock::now() < end) {
      system_->PumpMessages();
      GetGlobalEventProcessor().ProcessPendingEvents();
      system_->GetBackend().wait(5);
    }
  }

  // Watches one window: settled once its size held for 300 ms after it
  // showed, then its screenshot, then a second of watching for resizes.
  struct Watch {
    MControl* window = nullptr;
    std::string name;
    // start bounds the wait for the window to show, stable is the last moment its size changed,
    // and settled is when the screenshot was taken.
    Clock::time_point start = Clock::now(), stable = Clock::now(), settled{};
    MControlBase::Point size{};
    int32_t xw = 0, xh = 0;
    bool shot = false;
    int32_t resizes = 0;
    // Runs once when the window first shows: what the user's work does
    // while it is open.
    std::function<void()> shown;
  };

  // One step of a watch; true when it is done.
  bool Advance(Watch& watch) {
    // Does one short step and returns, so the caller's loop keeps handling messages. The phases
    // are: wait up to ten seconds for visibility, run the shown callback, wait for a steady size,
    // take the screenshot, count resizes for a second.
    const auto now = Clock::now();
    if (!system_->IsWindowVisible(*watch.window)) {
      watch.stable = now;
      return now - watch.start > std::chrono::seconds(10);
    }
    int32_t xw = 0, xh = 0;
    const bool mapped = capture_.Size(system_->GetWindowHandle(*watch.window), xw, xh);
    // The control and its X window are compared separately, since either size can change while the
    // other stays.
    const bool changed = watch.window->size.x != watch.size.x || watch.window->size.y != watch.size.y ||
                         xw != watch.xw || xh != watch.xh;
    watch.size = watch.window->size;
    watch.xw = xw;
    watch.xh = xh;
    if (mapped && watch.shown) {
      const auto shown = std::move(watch.shown);
      // Cleared before the call, because a moved-from std::function has no specified state and the
      // callback must run only once.
      watch.shown = nullptr;
      shown();
      return false;
    }
    if (!watch.shot) {
      // Each change restarts the wait: a resize 120 ms after showing puts the screenshot at 420 ms
      // or later.
      if (changed || !mapped) watch.stable = now;
      if (now - watch.stable < std::chrono::milliseconds(300)) return false;
      Screenshot(watch);
      watch.shot = true;
      watch.settled = now;
      return false;
    }
    if (changed) ++watch.resizes;
    if (now - watch.settled < std::chrono::seconds(1)) return false;
    Finish(watch);
    return true;
  }

  void Screenshot(Watch& watch) {
    gRecorder->window = watch.name;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    if (!capture_.Grab(system_->GetWindowHandle(*watch.window), width, height, rgb)) {
      report_.problems.push_back(watch.name + ": no image of the window (" + std::to_string(watch.window->size.x) +
                                 " x " + std::to_string(watch.window->size.y) + " at " +
                                 std::to_string(watch.window->position.x) + ", " +
                                 std::to_string(watch.window->position.y) + ")");
      // Without an image the window gets a problem entry but no window, text or symbol records.
      return;
    }
    WindowRecord record;
    record.name = watch.name;
    record.screenshot = folder_ + "/" + watch.name + ".png";
    record.width = width;
    record.height = height;
    FindOverlaps(*watch.window, record.overlaps);
    WritePng(record.screenshot, record.width, record.height, rgb);
    report_.windows.push_back(record);
    // What the window shows now is what the screenshot has.
    for (auto& [control, entry] : gRecorder->texts) {
      // The recorder may hold controls of other windows; only those whose top-level control is
      // this window are reported.
      if (entry.first != watch.window) continue;
      for (TextRecord& t : entry.second) {
        // The name stored at paint time is that of the previous screenshot, because
        // gRecorder->window is set only in this method.
        t.window = watch.name;
        report_.texts.push_back(t);
      }
    }
    for (auto& [control, entry] : gRecorder->symbols) {
      if (entry.first != watch.window) continue;
      entry.second.window = watch.name;
      report_.symbols.push_back(entry.second);
    }
  }

  // Run between windows, because the maps are keyed by address and a new control may reuse that of
  // a destroyed one.
  void Forget() {
    gRecorder->texts.clear();
    gRecorder->symbols.clear();
  }

  void Finish(Watch& watch) {
    Forget();
    // The window's record was stored before the resizes were counted, so it is found again by
    // name; names must therefore be unique within a run.
    for (WindowRecord& w : report_.windows)
      if (w.name == watch.name) w.resizesAfterSettling = watch.resizes;
  }

  // Shows a modeless window and watches it to the end.
  void RunModeless(MControl& window, const std::string& name, std::function<void()> shown = nullptr) {
    Forget();
    window.ShowModeless(nullptr);
    Watch watch;
    watch.window = &window;
    watch.name = name;
    watch.shown = std::move(shown);
    while (!Advance(watch)) Pump(10);
    window.Close();
    // Lets events still pending after the close be handled before the caller destroys the window.
    Pump(50);
  }

  // Opens a modal window by `open` and watches the window that shows from
  // inside its loop, then closes it with Cancel.
  void RunModal(const std::string& name, const std::function<void()>& open) {
    Forget();
    // Resets the window pointer, which tells OnStep to look for the new dialog, and restarts its
    // time limit.
    modal_ = Watch{};
    modal_.name = name;
    // Must come before open(), which does not return until the dialog closes; the event is handled
    // inside the dialog's loop.
    Post();
    open();
    Pump(50);
  }

  void Post() {
    step.Post(MOnNotifyParams{nullptr, nullptr});
    system_->SendForceExecuteEvents();
  }

  // Does one step per event and posts itself again until the watch is done, so the dialog's loop
  // keeps running between steps.
  void OnStep(MOnNotifyParams&) {
    if (modal_.window == nullptr) {
      // The window system's foreground window, a live one: the dialog once
      // its modal loop runs.
      auto* foreground = dynamic_cast<MControl*>(system_->GetForegroundControl());
      // Only a modal top-level window is taken, so another window in the foreground is not watched
      // by mistake.
      if (foreground != nullptr && foreground->parent == nullptr && foreground->flags.modal) modal_.window = foreground;
      if (modal_.window == nullptr) {
        if (Clock::now() - modal_.start > std::chrono::seconds(10)) {
          report_.problems.push_back(modal_.name + ": no window showed");
          return;
        }
        // Without the pause the event that posts itself again would keep the loop spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Post();
        return;
      }
    }
    if (!Advance(modal_)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      Post();
      return;
    }
    // Ends the modal loop, so that open() returns in RunModal.
    modal_.window->CloseWithResult(2);
  }

  void All() {
    Recorder recorder;
    // Points at a local, so it is reset at the end, before recorder goes out of scope.
    gRecorder = &recorder;
    {
      // The inner scope destroys the sample window before the first dialog opens.
      SampleWindow sample;
      RunModeless(sample.Window(), "sample");
    }
    RunModal("question", [] {
      MMessageDialogWindow::ShowQuestion(
          MContentRef::FromText(Text("Replace the preset \"Jet sweep\" with the current settings?"), 24), nullptr, true,
          MString());
    });
    const std::filesystem::path files = std::filesystem::temp_directory_path() / "vellisant-gallery-files";
    // Does nothing when the folders exist, so repeated runs reuse them; the files are rewritten to
    // give the dialog the same entries.
    std::filesystem::create_directories(files / "Presets");
    for (const char* name : {"Jet sweep.preset", "Slow glide.preset", "Readme.txt"})
      std::ofstream(files / name) << "gallery";
    RunModal("filedialog", [&] {
      MFileDialog dialog(Text("galleryfiles"), false, Text("Open a preset"),
                         MString::CreateCopy(files.string().c_str()), nullptr, 0);
      dialog.flags.autosavestate = false;
      dialog.ShowModal(nullptr);
    });
    {
      MProgressWindow progress(MContentRef::FromText(Text("Rendering the band filters"), 24), nullptr, 0.0, 100.0, 40.0,
                               true, 2, MString());
      progress.flags.autosavestate = false;
      progress.SetInfoText(MContentRef::FromText(Text("Band 2 of 4: jumping gypsy"), 24), 1);
      progress.SetProgress(55.0, 1);
      RunModeless(progress, "progress");
    }
    RunModal("help", [] {
      MContentRef content;
      content.GetWritableData().SetSTML(
          Text("<b>Depth</b><p>How far the delay sweeps, from 0 to 100 %. Drag the knob up or down; "
               "Shift+click types a value.</p>"));
      ShowNoHelpWindow(content, nullptr, Text("Help"));
    });
    gRecorder = nullptr;
  }

  MControl::NotifyEvent step;

 private:
  std::string folder_;
  Report& report_;
  MModule module_;
  MNativeWindowSystem* system_ = nullptr;
  MWindows* context_ = nullptr;
  XCapture capture_;
  // Shared by RunModal, which sets it up, and OnStep, which advances it; hence one modal window at
  // a time.
  Watch modal_;
};

}  // namespace

Report Run(const std::string& styleFile, const std::string& folder) {
  Report report;
  // Outside the try block, so a folder that cannot be made throws to the caller instead of
  // becoming a problem entry.
  std::filesystem::create_directories(folder);
  try {
    Runner runner(styleFile, folder, report);
    runner.All();
  } catch (const std::exception& e) {
    // The report lives outside the try block, so windows finished before the failure stay in it,
    // and the Runner is already destroyed here.
    report.problems.push_back(e.what());
  } catch (const MException& e) {
    report.problems.push_back(ToUTF8String(e.GetMessage()));
  }
  return report;
}

}  // namespace gallery
