/*
 * Builds the environment in which an edit can be driven without a real screen and its effects read
 * back as plain data. The fixture creates the backend, window system and context; Single and Multi
 * then add an edit to the shared window and call Lay, which binds the window once and passes the
 * style down. Changes made by a test reach event handlers when Deliver runs the global queue, so
 * counters are read after it.
 */
#pragma once
// Edits on the off-screen backend: a style whose font is a fake one of
// fixed advances (10 pixels a character, lines 10 high) and whose scroll
// bars are 12 pixels thick, a drawer that records the text, fills and
// lines it is given, and a window of 300 x 200 laid out on request.

#include "controls/arrange/MScrollBar.h"
#include "controls/buttons/MButton.h"
#include "controls/core/ControlFixture.h"
#include "controls/edit/MEdit.h"
#include "foundation/threads/MEventProcessor.h"
#include "graphics/FakeFont.h"
#include "graphics/MDrawer.h"
#include "streams/xml/MXMLItem.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vellisant::test {

class EditStyle : public RecordingStyle {
 public:
  static constexpr int32_t kBar = 12;

  // A bar's fixed thickness lies across its scrolling direction, so the two bar types swap width
  // and height. Control types not listed get 0 x 0.
  void GetDefaultSize(const MControlBase& control, int32_t& width, int32_t& height) override {
    width = height = 0;
    if (control.controlType == MControlType::HScrollBar) {
      width = 50;
      height = kBar;
    } else if (control.controlType == MControlType::VScrollBar) {
      width = kBar;
      height = 50;
    } else if (control.controlType == MControlType::Button) {
      width = 16;
      height = 16;
    }
  }
  // Every request gets the same font object, so an advance changed through style->font applies to
  // all edits of the test.
  MFont* GetFont(MStdFont, const MControlBase*, uint8_t) override { return &font; }

  FakeFont font{10, 8, 10};
};

class EditDrawer : public MDrawer {
 public:
  explicit EditDrawer(MFont* font_) : font(font_) {}

  struct Text {
    MRect rect;
    std::u16string text;
    uint8_t flags;
  };
  struct Line {
    MVector2DT<int32_t> from, to;
  };

  MFont* GetFont(MStdFont) const override { return font; }
  MRect GetClipRect() const override { return clip; }
  void SetClipRect(const MRect& r) override { clip = r; }
  void AlignedTextOut(MFont*, const MRect& r, const MString& s, uint8_t f, MColor, MColorOp) override {
    std::u16string copy;
    for (int32_t i = 0; i < s.GetLength(); ++i) copy.push_back(s.GetChar(i));
    texts.push_back({r, copy, f});
  }
  // Only inverting fills are kept; after a plain fill Empty() can still answer true.
  void FillRectangle(const MRect& r, MColor, MColorOp op) override {
    if (op == MColorOp::Invert) fills.push_back(r);
  }
  void MoveTo(MVector2DT<int32_t> p) override { pen = p; }
  void LineTo(MVector2DT<int32_t> p, MColor, MColorOp op) override {
    if (op == MColorOp::Invert) lines.push_back({pen, p});
    // The pen moves for lines that are not recorded too, so the next recorded line starts at the
    // right point.
    pen = p;
  }
  bool Empty() const { return texts.empty() && fills.empty() && lines.empty(); }
  void Clear() {
    texts.clear();
    fills.clear();
    lines.clear();
  }

  MFont* font;
  MRect clip{0, 0, 999, 999};
  MVector2DT<int32_t> pen;
  std::vector<Text> texts;
  std::vector<MRect> fills;
  std::vector<Line> lines;
};

class EditTest : public ::testing::Test {
 protected:
  EditTest() {
    backend = new platform::offscreen_backend;
    // The window system owns the backend through the unique_ptr; the raw pointer is kept so that
    // Lay can create windows with it.
    system = new RecordingWindowSystem(std::unique_ptr<platform::window_backend>(backend));
    MWindows::CreateInstance(nullptr, style, system);
    context = MWindows::GetInstance();
    window.size = {300, 200};
  }
  ~EditTest() override {
    // Pending events run while the context still exists, and the instance pointer is cleared after
    // the delete so that it does not dangle. The window is a member and is destroyed only after
    // this body.
    GetGlobalEventProcessor().ProcessPendingEvents();
    delete context;
    MWindows::SetInstance(nullptr);
  }

  // A single-line edit of 50 x 20 (five characters wide) or a multi-line
  // one; the window is laid out.
  MEdit& Single(const char* text = "", int32_t width = 50) {
    auto* edit = new MEdit(&window, MString("edit"), MString(text), false);
    edit->size = {width, 20};
    Lay();
    return *edit;
  }
  // The default width is ten characters of 10 pixels plus a bar of 12; the height is five lines of
  // 10.
  MEdit& Multi(const char* text, bool wrap, MControl::Point size = {112, 50}) {
    auto* edit = new MMultiLineEdit(&window, MString("edit"), MString(text), false);
    edit->SetWrapLines(wrap);
    edit->size = size;
    Lay();
    return *edit;
  }
  void Lay() {
    // The lock doubles as the mark that the window is bound, so Lay can be called again after
    // adding a control and then only repeats the style update.
    if (!window.windowLock) {
      window.windowLock = new MERWLock;
      platform::window_create_params params;
      params.rect = {10, 20, 10 + window.size.x, 20 + window.size.y};
      system->BindWindow(window, backend->create_window(params));
      window.flags.windowCreated = true;
      window.coreFlags.minimalSizeDetected = true;
      window.coreFlags.sizesAdapted = true;
      window.flags.laidOut = true;
    }
    window.UpdateStyleRecursive();
  }
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }
  // Repaint requests that reached the renderer for the control.
  int32_t Repaints(const MControlBase& control) const {
    int32_t n = 0;
    // Counts by address and with duplicates: a control invalidated twice gives 2.
    for (MControlBase* each : style->recorder->invalidated) n += each == &control ? 1 : 0;
    return n;
  }
  static std::vector<std::pair<int32_t, int32_t>> Lines(const MEdit& edit) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const MEdit::Line& line : edit.lines) out.push_back({line.start, line.length});
    return out;
  }
  static std::string Text(MEdit& edit) {
    std::string out;
    const MString s = edit.GetText();
    // Each character is cut to one byte, so this suits ASCII; texts with accents are compared
    // through GetText.
    for (int32_t i = 0; i < s.GetLength(); ++i) out.push_back(char(s.GetChar(i)));
    return out;
  }

  EditStyle* style = new EditStyle;
  platform::offscreen_backend* backend = nullptr;
  RecordingWindowSystem* system = nullptr;
  MWindows* context = nullptr;
  MControl window{nullptr, MString("window")};
};

class NotifyCounter : public MEventTarget {
 public:
  void OnNotify(MOnNotifyParams&) { ++count; }
  int32_t count = 0;
};

}  // namespace vellisant::test
