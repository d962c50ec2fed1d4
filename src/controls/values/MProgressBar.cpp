/*
 * Keeps a position within a range of doubles and shows it as a whole percentage. Code that reports
 * progress calls SetPosition, which decides how much to repaint; painting calls DrawContent, which
 * turns the same fields into text. Both round through Percent, so the repaint decision and the
 * shown text agree. The methods call each other while holding the window lock, so it must allow
 * nested entry.
 */
#include "controls/values/MProgressBar.h"

#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "graphics/MTextLayout.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kShared = MERWLock::kShared;
constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr uint8_t kPercentTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre | MTextLayout::kCentre;

// Works from the floor so that halves go up for negative values too: 41.5 gives 42, and -2.5 has
// floor -3 and fraction 0.5, which gives -2.
int64_t RoundHalfUp(double x) {
  const double whole = std::floor(x);
  return int64_t(whole) + (x - whole >= 0.5 ? 1 : 0);
}

int64_t Percent(double relative) {
  const double scaled = relative * 100.0;
  // Far outside the range (or not a number) the text would not fit a
  // 64-bit integer; such a position shows as the nearest representable.
  if (!(scaled == scaled)) return 0;
  return RoundHalfUp(std::clamp(scaled, -1e15, 1e15));
}

double ReadDouble(MXMLItem& item, const char* name, double current) {
  // GetAttribute takes no name: it reads the attribute that this HasAttribute call has just found,
  // so the two must stay together.
  if (!item.HasAttribute(MString(name))) return current;
  const double read = MString::ToDouble(item.GetAttribute());
  // Not a number would make every percentage and strip meaningless.
  return read == read ? read : current;
}

}  // namespace

MProgressBar::MProgressBar(MControl* parent, const MString& id) : MControl(parent, id) {
  controlType = MControlType::ProgressBar;
  layoutRatio.y = 0;
  flags.tabstop = false;
  flags.passive = true;
  ResetSizeFromStyle();
}

void MProgressBar::LoadFromXML(MXMLItem& item) {
  MControl::LoadFromXML(item);
  MSynchronizationGuard guard(Lock(), kExclusive);
  minimum = ReadDouble(item, "mmin", minimum);
  maximum = ReadDouble(item, "mmax", maximum);
  value = ReadDouble(item, "value", value);
}

double MProgressBar::GetRelativePosition(double at) {
  MSynchronizationGuard guard(Lock(), kShared);
  // Avoids a division by zero.
  if (minimum == maximum) return 1.0;
  return (at - minimum) / (maximum - minimum);
}

double MProgressBar::GetPosition() {
  MSynchronizationGuard guard(Lock(), kShared);
  return GetRelativePosition(value);
}

MString MProgressBar::FormatPercent(double relative) {
  MString text = MString::FromInteger(Percent(relative));
  text.Append("%");
  return text;
}

void MProgressBar::SetPosition(double at) {
  MSynchronizationGuard guard(Lock(), kExclusive);
  if (at == value) return;
  const double before = GetRelativePosition(value);
  value = at;
  const double after = GetRelativePosition(value);
  if (Percent(before) != Percent(after)) {
    Invalidate();
    return;
  }
  // The text stays the same, so only the columns between the two ends need painting. With a width
  // of 501, last is 500; going from 0.251 to 0.253 keeps 25% and gives columns 125 and 126. The
  // clamp keeps the conversion to int32_t defined for positions far outside the range.
  const double last = double(GetCurrentWidth() - 1);
  auto column = [&](double relative) { return int32_t(std::clamp(std::trunc(last * relative), -1e9, 1e9)); };
  const int32_t a = column(before), b = column(after);
  MRect strip{std::min(a, b), 0, std::max(a, b), GetCurrentHeight() - 1};
  InvalidateRect(strip);
}

void MProgressBar::DrawContent(MDrawer& drawer) {
  MString text;
  {
    // The lock covers only the reading of the fields; the text is a local copy, so drawing runs
    // after the release.
    MSynchronizationGuard guard(Lock(), kShared);
    text = FormatPercent(GetRelativePosition(value));
  }
  const MContentRef content = MContentRef::FromText(text, kPercentTextFlags);
  content.GetData().Draw(content, drawer, clientRect);
}

void MProgressBar::CollectHelpItems(MXMLItem& item) {
  MSynchronizationGuard guard(Lock(), kShared);
  MControl::CollectHelpItems(item);
  AddKindHelp(item, "Progress-bar",
              "Progressbar shows state during a time consuming operation. The operation shall finish when the "
              "percentage reaches 100%.",
              {});
}
