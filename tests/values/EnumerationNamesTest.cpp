// The stored names of the drawing operations and the standard images.

#include "foundation/EnumNameRoundTrip.h"
#include "foundation/ExpectMException.h"
#include "values/MColorOp.h"
#include "values/MContentRef.h"

#include <gtest/gtest.h>

namespace {

using enumtest::GetName;
using enumtest::Parse;

// Three enumerations share one table because each row carries its own Parse and GetName,
// instantiated for that row's type and stored as plain function pointers. The type is written
// twice in a row, so both must name the enumeration whose names the row lists.
const std::vector<enumtest::EnumCase> kCases = {
    {"MColorOp",
     {
         "None",
         "Alphablend",
         "Modulate",
         "Copy",
         "Overlay",
         "Color",
         "Invert",
         "Add",
         "Subtract",
         "Lighten",
         "Darken",
         "Difference",
         "IncContrast",
         "DecContrast",
         "LightenByContrast",
         "DarkenByContrast",
         "AddAndOverflow",
     },
     &Parse<MColorOp>,
     &GetName<MColorOp>},
    {"MStdBitmap",
     {
         "yes",
         "no",
         "notice",
         "question",
         "exclamation",
     },
     &Parse<MStdBitmap>,
     &GetName<MStdBitmap>},
    {"MStdIcon",
     {
         "left",          "right",          "up",        "down",        "add",     "delete",
         "moveup",        "movedown",       "duplicate", "report",      "list",    "eye",
         "plus",          "minus",          "mul",       "div",         "close",   "maximize",
         "unmaximize",    "minimize",       "help",      "collapse",    "load",    "save",
         "saveas",        "deletefile",     "directory", "directoryup", "cancel",  "ok",
         "default",       "enable",         "pencil",    "selector",    "eraser",  "arrow",
         "clipboardcopy", "clipboardpaste", "process",   "play",        "pause",   "zoomin",
         "zoomout",       "zoomdefault",    "bullet1",   "bullet2",     "bullet3", "checkboxoff",
         "checkboxon",    "checkboxgrayed", "www",       "mail",        "phone",
     },
     &Parse<MStdIcon>,
     &GetName<MStdIcon>},
};

TEST(ValuesEnumerationNames, EveryNameRoundTripsInBothCasesAndForms) { enumtest::ExpectEveryNameRoundTrips(kCases); }

// Both strings stay alive together, so two separate copies of the text could not end up at the
// same address.
TEST(ValuesEnumerationNames, GetNameRefersToTheTableWithoutCopying) {
  MString a = MEnumNames<MStdIcon>::GetName(MStdIcon::Cancel);
  MString b = MEnumNames<MStdIcon>::GetName(MStdIcon::Cancel);
  // For character pointers EXPECT_EQ compares addresses, not letters, so equal text held in two
  // buffers would fail here.
  EXPECT_EQ(a.GetText(), b.GetText());
  // The address check says nothing about which entry was found; this one pins the text.
  EXPECT_EQ(a, MString("cancel"));
}

TEST(ValuesEnumerationNames, EmptyAndUnknownNames) {
  // Empty text gives Alphablend rather than None, the first name in the table, and does not throw.
  EXPECT_EQ(MEnumNames<MColorOp>::ParseName(""), MColorOp::Alphablend);
  // The table spells it "Alphablend", so this match ignores case.
  EXPECT_EQ(MEnumNames<MColorOp>::ParseName("alphablend"), MColorOp::Alphablend);
  // "alpha" begins a valid name, yet a prefix is not accepted: the whole name must match, and the
  // message quotes the rejected text.
  EXPECT_MEXCEPTION(MEnumNames<MColorOp>::ParseName("alpha"), "Invalid MColorOp identifier to parse (alpha).");
}

}  // namespace
