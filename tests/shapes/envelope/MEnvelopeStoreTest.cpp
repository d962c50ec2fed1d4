// The stored form of envelopes: attributes of the element handed in, one
// "Point" child per point, defaults left unwritten.

#include "shapes/envelope/MEnvelope.h"
#include "streams/MMemoryStream.h"
#include "streams/xml/MXMLItem.h"
#include "support/MStringPrinting.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using Point = MEnvelope::Point;
using vellisant::test::ToUtf8;

std::map<std::string, std::string> Attributes(const MXMLItem& item) {
  std::map<std::string, std::string> out;
  for (int32_t i = 0; i < item.GetAttributeCount(); ++i)
    out[ToUtf8(item.GetAttributeAt(i).name)] = ToUtf8(item.GetAttributeAt(i).value);
  return out;
}

void Save(MEnvelope& e, MXMLItem& item) {
  MXMLStoreContext context(1, &item);
  e.Store(context);
}

void Load(MEnvelope& e, MXMLItem& item) {
  MXMLStoreContext context(0, &item);
  e.Store(context);
}

// One "Point" element with the given attributes, loaded into a fresh
// envelope; returns its only point.
Point LoadPoint(std::initializer_list<std::pair<const char*, const char*>> attributes) {
  MXMLItem root(MString("Shape"));
  MXMLItem* child = new MXMLItem(&root, MString("Point"));
  for (auto [name, value] : attributes) child->SetAttribute(MString(name), MString(value));
  MEnvelope e;
  Load(e, root);
  EXPECT_EQ(e.GetPointCount(), 1);
  return e.GetPointCount() == 1 ? *e.GetPoint(0) : Point{};
}

std::string ToText(const MXMLItem& item) {
  MMemoryStream stream;
  item.Save(stream, true, MString("utf-8"));
  stream.Seek(0, MStream::kFromBeginning);
  std::string text(static_cast<size_t>(stream.GetSize()), '\0');
  stream.Read(reinterpret_cast<uint8_t*>(text.data()), int32_t(text.size()));
  return text;
}

void FromText(MXMLItem& item, const std::string& text) {
  MMemoryStream stream;
  stream.Write(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
  stream.Seek(0, MStream::kFromBeginning);
  ASSERT_TRUE(item.Load(stream));
}

TEST(MEnvelopeStore, DefaultsAreNotWritten) {
  MEnvelope empty;
  MXMLItem item(MString("Shape"));
  Save(empty, item);
  EXPECT_EQ(item.GetAttributeCount(), 0);
  EXPECT_EQ(item.GetSubItemCount(), 0);

  MEnvelope one;
  Point p;
  p.Flags = 12;
  one.AddPoint(p);
  Save(one, item);
  ASSERT_EQ(item.GetSubItemCount(), 1);
  EXPECT_EQ(ToUtf8(item.GetSubItemAt(0)->GetName()), "Point");
  EXPECT_EQ(Attributes(*item.GetSubItemAt(0)), (std::map<std::string, std::string>{{"Flags", "12"}}));
}

// "Type" is written only when it differs from the default type of the
// point's curvature: "Mode 2" without curvature, "Mode 3" with one.
TEST(MEnvelopeStore, TheDefaultTypeFollowsTheCurvature) {
  struct Row {
    double c;
    int32_t type;
    const char* stored;  // null: no "Type"
  } rows[] = {{0.5, MEnvelope::kMode3, nullptr},
              {0.5, MEnvelope::kMode2, "Mode 2"},
              {0.0, MEnvelope::kMode2, nullptr},
              {0.0, MEnvelope::kMode3, "Mode 3"},
              {-0.2, MEnvelope::kSines, "Sines"}};
  for (const Row& r : rows) {
    MEnvelope e;
    Point p;
    p.c = r.c;
    p.Type = r.type;
    e.AddPoint(p);
    MXMLItem item(MString("Shape"));
    Save(e, item);
    const auto attributes = Attributes(*item.GetSubItemAt(0));
    const auto type = attributes.find("Type");
    if (r.stored == nullptr)
      EXPECT_EQ(type, attributes.end()) << r.c << " " << r.type;
    else
      EXPECT_EQ(type->second, r.stored);
    MEnvelope back;
    Load(back, item);
    EXPECT_EQ(back.GetPoint(0)->Type, r.type);
  }
}

TEST(MEnvelopeStore, LoadingPointsClampsAndParses) {
  EXPECT_EQ(LoadPoint({{"c", "3"}}).c, 1.0);
  EXPECT_EQ(LoadPoint({{"cx", "-7.5"}}).cx, -1.0);
  EXPECT_EQ(LoadPoint({{"Type", "SINES"}}).Type, MEnvelope::kSines);
  EXPECT_EQ(LoadPoint({{"Type", "Sinus"}}).Type, 0);
  EXPECT_EQ(LoadPoint({{"Type", ""}}).Type, 0);
  EXPECT_EQ(LoadPoint({{"c", "0.25"}}).Type, MEnvelope::kMode3);
  EXPECT_EQ(LoadPoint({}).Type, MEnvelope::kMode2);
  EXPECT_EQ(LoadPoint({{"SmoothingType", "mode 2"}}).SmoothingType, 1);
  EXPECT_EQ(LoadPoint({{"SmoothingType", "Fast"}}).SmoothingType, 0);
  EXPECT_EQ(LoadPoint({{"x", "0.25abc"}}).x, 0.25);  // the leading number
  EXPECT_EQ(LoadPoint({{"y", "high"}}).y, 0.0);
  // Attribute names match without regard to case.
  EXPECT_EQ(LoadPoint({{"FLAGS", "5"}, {"X", "0.5"}}).Flags, 5u);
  EXPECT_EQ(LoadPoint({{"Flags", "300"}}).Flags, 300u & 0xFF);
  // Numbers that are not finite read as 0; smoothing stays in its range.
  EXPECT_EQ(LoadPoint({{"y", "nan"}}).y, 0.0);
  EXPECT_EQ(LoadPoint({{"c", "nan"}}).c, 0.0);
  EXPECT_EQ(LoadPoint({{"Flags", "0"}, {"SmoothX1", "7"}, {"SmoothX2", "-2"}}).SmoothX1, 1.0);
  EXPECT_EQ(LoadPoint({{"Flags", "0"}, {"SmoothX1", "7"}, {"SmoothX2", "-2"}}).SmoothX2, 0.0);
}

// Older files stored a "fixed" number where "Flags" is now; their points
// get the two smoothing flags.
TEST(MEnvelopeStore, LegacyFixedAttribute) {
  EXPECT_EQ(LoadPoint({{"fixed", "1"}}).Flags, 13u);
  EXPECT_EQ(LoadPoint({}).Flags, 12u);
  EXPECT_EQ(LoadPoint({{"fixed", "1"}, {"Flags", "2"}}).Flags, 2u);  // "Flags" wins
  MEnvelope e;
  Point p;
  p.Flags = 1;
  e.AddPoint(p);
  MXMLItem item(MString("Shape"));
  Save(e, item);
  EXPECT_EQ(Attributes(*item.GetSubItemAt(0)).count("fixed"), 0u);
}

TEST(MEnvelopeStore, LockedSidesShareTheLeftSmoothing) {
  MEnvelope e;
  Point p;
  p.Flags = Point::kLockSides;
  p.SmoothX1 = 0.2;
  p.SmoothX2 = 0.7;
  e.AddPoint(p);
  MXMLItem item(MString("Shape"));
  Save(e, item);
  EXPECT_EQ(Attributes(*item.GetSubItemAt(0)).count("SmoothX2"), 0u);
  item.GetSubItemAt(0)->SetAttribute(MString("SmoothX2"), MString("0.9"));  // never read with locked sides
  MEnvelope back;
  Load(back, item);
  EXPECT_EQ(back.GetPoint(0)->SmoothX1, 0.2);
  EXPECT_EQ(back.GetPoint(0)->SmoothX2, 0.2);
}

TEST(MEnvelopeStore, SettingsAttributes) {
  MXMLItem item(MString("Shape"));
  item.SetAttribute(MString("DrawingMode"), MString("4"));
  MEnvelope e;
  e.SnapToGridY = -3;
  e.OverrideUnitsX = 12;
  Save(e, item);  // DrawingMode 0 removes the stale attribute
  EXPECT_EQ(Attributes(item), (std::map<std::string, std::string>{{"OverrideUnitsX", "12"}, {"SnapToGridY", "-3"}}));

  MXMLItem stored(MString("Shape"));
  stored.SetAttribute(MString("drawingmode"), MString("300"));
  stored.SetAttribute(MString("SnapToGridX"), MString("-5"));
  stored.SetAttribute(MString("OverrideUnitsY"), MString("7 units"));
  stored.SetAttribute(MString("MinX"), MString("-4"));  // ranges are not part of the stored form
  MEnvelope back;
  Load(back, stored);
  EXPECT_EQ(back.DrawingMode, int8_t(300 - 256));
  EXPECT_EQ(back.SnapToGridX, -5);
  EXPECT_EQ(back.SnapToGridY, 0);
  EXPECT_EQ(back.OverrideUnitsX, 0);
  EXPECT_EQ(back.OverrideUnitsY, 7);
  EXPECT_EQ(back.MinX, 0.0);

  // With the ranges flag the four ranges travel too.
  MEnvelope ranged;
  ranged.StoreRanges = true;
  ranged.MinX = -4;
  ranged.MaxY = 2.5;
  MXMLItem rangedItem(MString("Shape"));
  Save(ranged, rangedItem);
  EXPECT_EQ(Attributes(rangedItem), (std::map<std::string, std::string>{{"MaxY", "2.5"}, {"MinX", "-4"}}));
  MEnvelope rangedBack;
  rangedBack.StoreRanges = true;
  rangedBack.MaxX = 9;
  Load(rangedBack, rangedItem);
  EXPECT_EQ(rangedBack.MinX, -4);
  EXPECT_EQ(rangedBack.MaxX, 1);
  EXPECT_EQ(rangedBack.MaxY, 2.5);
}

TEST(MEnvelopeStore, LoadingReplacesThePointsAndValidatesThem) {
  MXMLItem item(MString("Shape"));
  for (const char* x : {"0.5", "0.2", "0.8", "1.5"}) {
    MXMLItem* point = new MXMLItem(&item, MString("point"));  // names match without regard to case
    point->SetAttribute(MString("x"), MString(x));
    point->SetAttribute(MString("y"), MString("-1"));
    point->SetAttribute(MString("Flags"), MString("12"));
  }
  new MXMLItem(&item, MString("Other"));
  MEnvelope e;
  e.AddPoint(Point{});
  Load(e, item);
  std::vector<double> xs;
  for (const Point* p : e.points) xs.push_back(p->x);
  EXPECT_EQ(xs, (std::vector<double>{0.2 - 1e-10, 0.2, 0.8, 1.0}));  // spaced, sorted, 1.5 clamped
  EXPECT_EQ(e.GetPoint(0)->y, 0.0);

  MXMLItem none(MString("Shape"));
  Load(e, none);
  EXPECT_EQ(e.GetPointCount(), 0);
}

// A document's points past the most an envelope takes are dropped: the
// first ones in document order stay, also when points are appended to
// those already there.
TEST(MEnvelopeStore, LoadingKeepsAtMostTheMostPoints) {
  constexpr int32_t kStored = 100000;
  MXMLItem item(MString("Shape"));
  for (int32_t i = 0; i < kStored; ++i) {
    MXMLItem* point = new MXMLItem(&item, MString("Point"));
    point->SetDoubleAttribute(MString("x"), double(i) / kStored);
    point->SetAttribute(MString("Flags"), MString("12"));
  }
  MEnvelope e;
  Load(e, item);
  ASSERT_EQ(e.GetPointCount(), 8192);
  EXPECT_EQ(e.GetPoint(0)->x, 0.0);
  EXPECT_EQ(e.GetPoint(8191)->x, 8191.0 / kStored);

  MEnvelope appended;
  for (int32_t i = 0; i < 8190; ++i) appended.AddPoint(Point{});
  MXMLStoreContext context(0, &item);
  appended.StorePoints(context, MString("Point"), false);
  ASSERT_EQ(appended.GetPointCount(), 8192);
  EXPECT_EQ(appended.GetPoint(8191)->x, 1.0 / kStored);
}

TEST(MEnvelopeStore, SavingTwiceIntoOneElementKeepsOneSetOfPoints) {
  MEnvelope e;
  e.AddEndPoints(0, 1);
  MXMLItem item(MString("Shape"));
  new MXMLItem(&item, MString("Label"));
  Save(e, item);
  Save(e, item);
  EXPECT_EQ(item.GetSubItemCount(), 3);
  EXPECT_EQ(ToUtf8(item.GetSubItemAt(0)->GetName()), "Label");
  MEnvelope back;
  Load(back, item);
  EXPECT_EQ(back.GetPointCount(), 2);
}

// Through the document text and back: every field of every point, with
// values that 12 significant digits carry exactly.
TEST(MEnvelopeStore, RoundTripThroughText) {
  MEnvelope e;
  e.DrawingMode = 2;
  e.SnapToGridX = 1;
  e.OverrideUnitsY = 24;
  e.AddEndPoints(0.125, 0.75);
  Point a;
  a.x = 0.123456789012;
  a.y = 0.375;
  a.Flags = Point::kProportional | Point::kSelected | Point::kLocked;
  a.cx = -0.25;
  a.c = 0.625;
  a.SmoothX1 = 0.3;
  a.SmoothX2 = 0.45;
  a.Type = MEnvelope::kFree1;
  a.SmoothingType = 1;
  e.points.InsertAt(1, new Point(a));
  Point b = a;
  b.x = 0.5;
  b.Flags = Point::kLockSides;
  b.SmoothX2 = b.SmoothX1;
  b.Type = MEnvelope::kMode3;
  b.c = -1;
  e.points.InsertAt(2, new Point(b));

  MXMLItem item(MString("Envelope"));
  Save(e, item);
  MXMLItem parsed(MString(""));
  FromText(parsed, ToText(item));
  MEnvelope back;
  Load(back, parsed);

  EXPECT_EQ(back.DrawingMode, 2);
  EXPECT_EQ(back.SnapToGridX, 1);
  EXPECT_EQ(back.SnapToGridY, 0);
  EXPECT_EQ(back.OverrideUnitsY, 24);
  ASSERT_EQ(back.GetPointCount(), 4);
  for (int i = 0; i < 4; ++i) {
    const Point& want = *e.GetPoint(i);
    const Point& got = *back.GetPoint(i);
    EXPECT_EQ(got.x, want.x) << i;
    EXPECT_EQ(got.y, want.y) << i;
    EXPECT_EQ(got.Flags, want.Flags) << i;
    EXPECT_EQ(got.cx, want.cx) << i;
    EXPECT_EQ(got.c, want.c) << i;
    EXPECT_EQ(got.SmoothX1, want.SmoothX1) << i;
    EXPECT_EQ(got.SmoothX2, want.SmoothX2) << i;
    EXPECT_EQ(got.Type, want.Type) << i;
    EXPECT_EQ(got.SmoothingType, want.SmoothingType) << i;
  }
}

// A stored tree kept as it came (a preset slot's) keeps no more points in
// any element than a load takes: the first ones in document order, the
// other children where they were, and elements within the bound untouched.
TEST(MEnvelopeStore, AStoredTreeKeepsAtMostTheMostPointsInEachElement) {
  constexpr int32_t kStored = 100000;
  MXMLItem root(MString("settings"));
  MXMLItem* band = new MXMLItem(&root, MString("band0"));
  MXMLItem* shape = new MXMLItem(band, MString("shape"));
  MXMLItem* envelope = new MXMLItem(shape, MString("Envelope"));
  new MXMLItem(envelope, MString("Other"));
  for (int32_t i = 0; i < kStored; ++i)
    (new MXMLItem(envelope, MString("Point")))->SetDoubleAttribute(MString("x"), double(i) / kStored);
  new MXMLItem(envelope, MString("Last"));
  MXMLItem* small = new MXMLItem(shape, MString("Transform"));
  for (int32_t i = 0; i < 3; ++i) new MXMLItem(small, MString("Point"));

  MEnvelope::LimitStoredPoints(root);
  ASSERT_EQ(envelope->GetSubItemCount(), MEnvelope::kMaxPoints + 2);
  EXPECT_EQ(ToUtf8(envelope->GetSubItemAt(0)->GetName()), "Other");
  EXPECT_EQ(ToUtf8(envelope->GetSubItemAt(MEnvelope::kMaxPoints + 1)->GetName()), "Last");
  EXPECT_NEAR(
      MString::ToDouble(envelope->GetSubItemAt(MEnvelope::kMaxPoints)->GetAttributeOrDefault(MString("x"), MString())),
      double(MEnvelope::kMaxPoints - 1) / kStored, 1e-9);
  EXPECT_EQ(small->GetSubItemCount(), 3);

  // What remains loads as the whole list did.
  MEnvelope e;
  Load(e, *envelope);
  EXPECT_EQ(e.GetPointCount(), MEnvelope::kMaxPoints);
}

}  // namespace
