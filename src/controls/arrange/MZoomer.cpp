/*
 * Keeps a view, held as a start and a size, inside a range of reals and mirrors it on a scroll bar
 * and up to three buttons. The zoom and page operations change the two values freely and leave the
 * clamping to Update, which then refreshes the bar, the buttons and the linked values and posts
 * the change if asked. In the other direction a move of the bar reaches OnScroll, which turns the
 * bar position into a start and runs Update too. Several callers hold the exclusive lock while
 * Update takes it again, so it has to be re-entrant.
 */
#include "controls/arrange/MZoomer.h"

#include "controls/arrange/MScrollBar.h"
#include "controls/buttons/MButton.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/layout/MLayout.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;

// The smallest double step the button rules allow for.
constexpr double kTiny = 2.3e-308;

// A real in [low, high] for the integer conversions; NaN becomes low.
double Bounded(double value, double low, double high) noexcept {
  // The negated test is also true for NaN, which compares false with everything. Converting NaN or
  // an out-of-range real to an integer is undefined, so values pass through here before each cast
  // of a scaled size.
  if (!(value >= low)) return low;
  return value > high ? high : value;
}

// A finite attribute replaces the value; others keep it.
void ReadReal(MXMLItem& item, const char* name, double& value) {
  // GetAttribute takes no name: it reads the attribute that HasAttribute has just found, so the
  // two calls belong together.
  if (!item.HasAttribute(MString(name))) return;
  const double read = MString::ToDouble(item.GetAttribute());
  if (std::isfinite(read)) value = read;
}

}  // namespace

// Creates no children, so scrollBar and the buttons stay null until LoadFromXML; Update and the
// scroll methods test for that.
MZoomer::MZoomer(MControl* parent, const MString& id) : MControl(parent, id) {
  InitZoomer();
  ResetSizeFromStyle();
}

MZoomer::MZoomer(MControl* parent, const MString& id, int32_t orientation, double minimum_, double maximum_,
                 uint8_t buttons, double minimumPage_)
    : MControl(parent, id), minimum(minimum_), maximum(maximum_), minimumPage(minimumPage_) {
  InitZoomer();
  start = minimum;
  page = maximum - minimum;
  // The children come before Update, which gives the bar its real range, thumb and step and sets
  // the enabled state of the buttons.
  CreateChildren(orientation, buttons);
  Update(false);
}

void MZoomer::InitZoomer() {
  controlType = MControlType::Empty;
  flags.tabstop = false;
}

void MZoomer::CreateChildren(int32_t orientation, uint8_t buttons) {
  // The numbers are placeholders. Both callers of CreateChildren run Update afterwards, which
  // replaces the bar's range, page, position and step.
  scrollBar = new MScrollBar(this, MString("ScrollBar"), orientation, 0, 100, 0, 10, 1);
  SetClientControl(scrollBar);
  scrollBar->flags.useparenthelp = true;
  scrollBar->changed.AddHandler(this, &MZoomer::OnScroll);
  const bool horizontal = scrollBar->IsHorizontal();
  if ((buttons & kZoomDefaultButton) != 0)
    zoomDefaultButton = CreateButton("ZoomDefault", MStdIcon::ZoomDefault, &MZoomer::OnZoomDefault, horizontal);
  if ((buttons & kZoomOutButton) != 0)
    zoomOutButton = CreateButton("ZoomOut", MStdIcon::ZoomOut, &MZoomer::OnZoomOut, horizontal);
  if ((buttons & kZoomInButton) != 0)
    zoomInButton = CreateButton("ZoomIn", MStdIcon::ZoomIn, &MZoomer::OnZoomIn, horizontal);
}

MButton* MZoomer::CreateButton(const char* id, MStdIcon icon, void (MZoomer::*handler)(MOnClickParams&),
                               bool horizontal) {
  auto* button =
      new MButton(this, MString(id), MContentRef::FromIcon(icon, 0), MHandlerNoAdditionals::Make(this, handler));
  button->controlType = MControlType::NoBackground;
  button->flags.useparenthelp = true;
  button->flags.tabstop = false;
  button->layoutPlacement = 0;
  // The buttons sit at the right of a horizontal bar and below a vertical one. The cast gives the
  // conditional a common type, which two different layout pointers lack.
  MLayout* side = horizontal ? static_cast<MLayout*>(new MLayoutRight(this)) : new MLayoutBottom(this);
  side->AppendControl(*button);
  return button;
}

// --- XML, state and help --------------------------------------------------------------------------

void MZoomer::LoadFromXML(MXMLItem& item) {
  MControl::LoadFromXML(item);
  int32_t vertical = 1;
  if (item.HasAttribute(MString("vertical"))) vertical = MLayout::ReadInteger(item.GetAttribute());
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    ReadReal(item, "mmin", minimum);
    ReadReal(item, "mmax", maximum);
    ReadReal(item, "minpagesize", minimumPage);
    ReadReal(item, "pagesize", page);
    ReadReal(item, "position", start);
  }
  // A zoomer loaded twice keeps the children it has.
  if (!scrollBar) {
    CreateChildren(vertical != 0 ? 2 : 1, kZoomInButton | kZoomOutButton | kZoomDefaultButton);
    scrollBar->layoutPlacement = 0;
  }
  Update(false);
}

bool MZoomer::SaveState(MXMLItem& item) {
  MControl::SaveState(item);
  MSynchronizationGuard guard(Lock(), kShared);
  item.SetAttribute(MString("mmin"), DoubleToString(minimum, 12));
  item.SetAttribute(MString("mmax"), DoubleToString(maximum, 12));
  item.SetAttribute(MString("pos"), DoubleToString(start, 12));
  item.SetAttribute(MString("pagesize"), DoubleToString(page, 12));
  return true;
}

void MZoomer::LoadState(MXMLItem& item) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  MControl::LoadState(item);
  // Absent or unreadable values keep the current ones exactly (a default
  // written with six decimals would round a fine view away).
  double low = minimum, high = maximum, pos = start, size = page;
  ReadReal(item, "pagesize", size);
  ReadReal(item, "pos", pos);
  ReadReal(item, "mmax", high);
  ReadReal(item, "mmin", low);
  SetRange(low, high, pos, size, false);
}

void MZoomer::CollectHelpItems(MXMLItem& help) {
  MSynchronizationGuard guard(Lock(), kShared);
  // The parameter hides the member of the same name, so the control's own help text needs this->
  // here.
  if (!this->help.IsEmpty()) help.SetAttribute(MString("info"), TranslateText(this->help));
  help.SetAttribute(MString("controlname"), TranslateText(MString("Zoomer")));
  help.SetAttribute(MString("control"),
                    TranslateText(MString("Zoomer provides a simple way to zoom and move in an enlargeable view. ")));
  static const char* const kLines[] = {
      "<control>Plus (+) button</control> zooms-in.",
      "<control>Minus (-) button</control> zooms-out.",
      "<control>Slash (/) button</control> zooms to default ratio, which typically means full zoom-out.",
  };
  for (const char* line : kLines) {
    auto* entry = new MXMLItem(&help, MString("controlitem"));
    entry->value = TranslateText(MString(line));
  }
}

// --- the view -------------------------------------------------------------------------------------

void MZoomer::SetRange(double minimum_, double maximum_, double start_, double page_, bool notify) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  minimum = minimum_;
  maximum = maximum_;
  start = start_;
  page = page_;
  Update(notify);
}

void MZoomer::Update(bool notify) {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    const double range = maximum - minimum;
    // A view made of NaN (a caller's bad point) restarts at the whole range
    // rather than reach the linked values.
    if (std::isnan(page)) page = range;
    if (std::isnan(start)) start = minimum;
    // The minimum page wins over the range: with a range of 1 and a minimum page of 2 the page
    // becomes 2. The next line then lets the minimum win over the maximum, so such a view starts
    // at the minimum.
    page = std::max(minimumPage, std::min(page, range));
    start = std::max(std::min(start, maximum - page), minimum);
    // An empty or nearly empty range would divide by zero, so its scale is simply 1.
    const double scale = std::abs(range) < 1e-50 ? 1.0 : 1.0 / range;
    const double units = double(kUnits);
    // For the range 0 to 1 with start 0.5 and page 0.25, the page gives 268435456 units (rounded)
    // and the start 536870911 (truncated). The thumb is at least one unit, however deep the zoom.
    const double pageUnits = std::max(std::floor(page * scale * units + 0.5), 1.0);
    const double positionUnits = std::trunc((start - minimum) * scale * units);
    if (scrollBar) {
      MSynchronizationGuard barGuard(scrollBar->GetWindowLock(), kExclusive);
      const int32_t barPage = int32_t(Bounded(pageUnits, 0.0, double(kUnits) + 1.0));
      scrollBar->minimum = 0;
      scrollBar->maximum = kUnits;
      scrollBar->pageSize = barPage;
      scrollBar->scrollPosition =
          int32_t(std::max(0.0, std::min(double(kUnits) + 1.0 - barPage, Bounded(positionUnits, 0.0, units))));
      // A page equal to the range gives exactly kUnits and leaves the bar enabled; a page larger
      // than the range is capped at kUnits + 1, which disables it.
      scrollBar->SetEnabled(barPage <= kUnits);
      scrollBar->Invalidate();
      scrollBar->step = int32_t(Bounded(std::trunc(stepFraction * page * scale * units), 0.0, units));
    }
    // At the minimum page there is nothing left to zoom into, and at the whole range nothing to
    // zoom out to, so the matching buttons go grey.
    if (zoomInButton) zoomInButton->SetEnabled(page > minimumPage + kTiny);
    if (zoomOutButton) zoomOutButton->SetEnabled(page < range - kTiny);
    if (zoomDefaultButton) zoomDefaultButton->SetEnabled(page < range - kTiny);
    // The owner's values are written before the notification is posted, so a listener that reads
    // them finds the new view.
    if (linkedStart) *linkedStart = start;
    if (linkedEnd) *linkedEnd = start + page;
  }
  if (!notify) return;
  PostNotify();
  if (linkedViewControl) linkedViewControl->Invalidate();
}

// The page stops at the minimum page before the start moves, so a step that
// reaches the limit (or a click at it) keeps the centre instead of walking
// the view to the right by what the limit took back.
void MZoomer::ZoomIn(bool notify) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  const double old = page;
  // With factor 0.8, a view from 0 to 1 becomes 0.1 to 0.9. Near a minimum page of 0.1, a page of
  // 0.11 stops at 0.1 instead of 0.088, and the start moves by only 0.005.
  page = std::max(page * zoomFactor, std::min(minimumPage, old));
  start += (old - page) * 0.5;
  Update(notify);
}

void MZoomer::ZoomOut(bool notify) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  page /= zoomFactor;
  // The page is already the new one here, so (1 - factor) * page is the growth, and half of it
  // goes to each side: 0.1 to 0.9 returns to 0 to 1. At an edge of the range Update shifts the
  // view back inside.
  start -= (1.0 - zoomFactor) * page * 0.5;
  Update(notify);
}

void MZoomer::ZoomInAt(double point, bool notify) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  const double old = page;
  page = std::max(page * zoomFactor, std::min(minimumPage, old));
  // The distance from the start to the point shrinks as the page does. For the view 0 to 1 and the
  // point 0.25 the start becomes 0.05, and the point still lies a quarter into the page of 0.8. A
  // zero page would divide by zero and keeps its start.
  if (old != 0.0) start = point - (point - start) * (page / old);
  Update(notify);
}

void MZoomer::ZoomOutAt(double point, bool notify) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  page /= zoomFactor;
  start = point - (point - start) / zoomFactor;
  Update(notify);
}

void MZoomer::SetZoomRatio(double ratio, bool notify) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  const double centre = start + page * 0.5;
  page = (maximum - minimum) * ratio;
  start = centre - page * 0.5;
  Update(notify);
}

void MZoomer::SetPageStart(double value, bool notify) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  // The comparison is with the clamped start. In the range 0 to 1 with a page of 0.2, asking for 5
  // stores 0.8, and asking for 5 again updates and notifies once more.
  if (value == start) return;
  start = value;
  Update(notify);
}

void MZoomer::SetPageSize(double value, bool notify) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (value == page) return;
  // The start stays, so the view grows or shrinks at its end. Only when it would pass the maximum
  // does Update pull the start back: 0.6 with a new page of 0.5 becomes 0.5 in the range 0 to 1.
  page = value;
  Update(notify);
}

void MZoomer::ScrollBackward(bool notify) {
  if (scrollBar) scrollBar->LineUp(notify);
}

void MZoomer::ScrollForward(bool notify) {
  if (scrollBar) scrollBar->LineDown(notify);
}

void MZoomer::OnZoomIn(MOnClickParams&) { ZoomIn(true); }

void MZoomer::OnZoomOut(MOnClickParams&) { ZoomOut(true); }

void MZoomer::OnZoomDefault(MOnClickParams&) {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    page = maximum - minimum;
    start = minimum;
  }
  Update(true);
}

void MZoomer::OnScroll(MOnNotifyParams&) {
  {
    MSynchronizationGuard guard(Lock(), kExclusive);
    // The inverse of the position computed in Update: in a range of 10 to 20, half of kUnits gives
    // a start of about 15. The page is not touched.
    start = minimum + (maximum - minimum) * double(scrollBar ? scrollBar->scrollPosition : 0) / double(kUnits);
  }
  Update(true);
}
