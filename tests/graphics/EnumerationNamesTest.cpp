// The stored names of the style vocabulary.

#include "foundation/EnumNameRoundTrip.h"
#include "graphics/base/MStyle.h"
#include "values/MValueEnum.h"

#include <gtest/gtest.h>

namespace {

using enumtest::GetName;
using enumtest::Parse;

const std::vector<enumtest::EnumCase> kCases = {
    {"MControlType",
     {
         "empty",       "nobackground", "window",      "panel",  "control",    "static",     "button", "captionbutton",
         "checkbox",    "tracker",      "rotator",     "knob",   "hscrollbar", "vscrollbar", "edit",   "switcher",
         "progressbar", "listbox",      "treecontrol", "tabset", "menu",       "menubar",
     },
     &Parse<MControlType>,
     &GetName<MControlType>},
    {"MCaptionType",
     {
         "none",
         "small",
         "normal",
         "large",
     },
     &Parse<MCaptionType>,
     &GetName<MCaptionType>},
    {"MStdCursor",
     {
         "arrow",
         "wait",
         "cross",
         "ibeam",
         "link",
         "no",
         "pen",
         "eraser",
         "selection",
         "move",
         "size",
         "arrowud",
         "arrowlr",
         "hollow",
     },
     &Parse<MStdCursor>,
     &GetName<MStdCursor>},
    {"MStdFont",
     {
         "normal",
         "bold",
         "italic",
         "small",
         "large1",
         "large2",
         "large3",
         "large4",
     },
     &Parse<MStdFont>,
     &GetName<MStdFont>},
    {"MStdColor",
     {
         "text",
         "shape",
         "highlight",
         "light",
         "dark",
         "red",
         "green",
         "blue",
     },
     &Parse<MStdColor>,
     &GetName<MStdColor>},
};

TEST(GraphicsEnumerationNames, EveryNameRoundTripsInBothCasesAndForms) { enumtest::ExpectEveryNameRoundTrips(kCases); }

TEST(GraphicsEnumerationNames, GetNameRefersToTheTableWithoutCopying) {
  EXPECT_EQ(MEnumNames<MStdColor>::GetName(MStdColor::Shortcut), MString("shortcut"));
  // Names beyond the lookup's count read by position but do not parse.
  EXPECT_EQ(MEnumNames<MStdColor>::ParseName("control"), MStdColor::Text);
  EXPECT_TRUE(MEnumNames<MStdColor>::GetName(static_cast<MStdColor>(12)).IsEmpty());
  EXPECT_TRUE(MEnumNames<MStdColor>::GetName(static_cast<MStdColor>(-1)).IsEmpty());
}

TEST(GraphicsEnumerationNames, AnUnknownControlTypeGivesEmpty) {
  EXPECT_EQ(MEnumNames<MControlType>::ParseName("gizmo"), MControlType::Empty);
}

TEST(MValueEnum, OnlyTheFirstEightStandardColoursAreValues) {
  int color = 11;
  MValueEnum<MStdColor> colors(&color);
  EXPECT_EQ(color, 7);
  EXPECT_EQ(colors.GetStepCount(), 8);
}

}  // namespace
