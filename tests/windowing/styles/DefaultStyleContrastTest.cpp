// The default style's texts against the plates they lie on, from the
// style's own colours: the text colours of its definition and the pixels of
// its images as the style tinted them. Every pair reaches the contrast of
// WCAG 2 level AA for normal text, 4.5:1.
#include "graphics/MBitmap.h"
#include "streams/MStdFileStream.h"
#include "streams/module/MModule.h"
#include "support/Unavailable.h"
#include "windowing/styles/MTexturedStyle.h"
#include "windowing/styles/StyleDefinitionFixture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vellisant::test {
namespace {

double Luminance(MColor c) {
  const auto channel = [](uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.red) + 0.7152 * channel(c.green) + 0.0722 * channel(c.blue);
}

double Contrast(MColor a, MColor b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `over` drawn with its alpha on the opaque `under`.
MColor Over(MColor over, MColor under) {
  const double a = over.alpha / 255.0;
  const auto mix = [a](uint8_t o, uint8_t u) { return uint8_t(std::lround(o * a + u * (1 - a))); };
  return {mix(over.blue, under.blue), mix(over.green, under.green), mix(over.red, under.red), 255};
}

const MBitmap* Plate(const MStyleStateImage& set, MStyleStateImage::State state) {
  const MStyleImage& image = set.images[set.images[state].defined ? state : MStyleStateImage::Normal];
  return image.bitmaps.empty() ? nullptr : &image.bitmaps.front()->bitmap;
}

// The colours where text lies: the plate without its outer ring of
// `inset` pixels (its border and rounded corners), each laid on `ground`.
std::vector<MColor> TextGround(const MBitmap& plate, int32_t inset, MColor ground) {
  std::vector<MColor> colours;
  for (int32_t y = inset; y < plate.GetHeight() - inset; ++y)
    for (int32_t x = inset; x < plate.GetWidth() - inset; ++x)
      colours.push_back(Over(plate.GetPixels()[int64_t(y) * plate.GetWidth() + x], ground));
  return colours;
}

class DefaultStyleContrastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kDejaVuSans)) VELLISANT_UNAVAILABLE("fonts-dejavu-core is not installed");
    MStdFileStream file(MString(VELLISANT_STYLE_FILE), MStdFileStream::kRead);
    style.Load(file);
    style.LoadDefinition(nullptr);
    style.GetColor(text, MStdColor::Text, nullptr, kDrawStateEnabled);
  }
  // The lowest contrast of the colour over the plate's text area.
  static double Lowest(MColor colour, const std::vector<MColor>& ground) {
    double lowest = 1e9;
    for (const MColor& g : ground) lowest = std::min(lowest, Contrast(colour, g));
    return lowest;
  }
  // The middle of a plate, opaque, as the ground of what lies over it.
  static MColor Middle(const MStyleStateImage& set) {
    const MBitmap* plate = Plate(set, MStyleStateImage::Normal);
    return plate ? Over(plate->GetPixels()[int64_t(plate->GetHeight() / 2) * plate->GetWidth() + plate->GetWidth() / 2],
                        MColor{0, 0, 0, 255})
                 : MColor{0, 0, 0, 255};
  }

  MModule module;
  MTexturedStyle style;
  MColor text{};
};

TEST_F(DefaultStyleContrastTest, TheTextColourReadsOnEveryPlateThatCarriesText) {
  const MColor window = Middle(style.window.image);
  const MColor panel = Middle(style.panel.image);
  const MColor list = Middle(style.control.image);
  const MColor menu = Middle(style.menu.image);
  const struct {
    const char* name;
    const MStyleStateImage& set;
    MStyleStateImage::State state;
    int32_t inset;
    MColor ground;
  } plates[] = {
      {"window", style.window.image, MStyleStateImage::Normal, 4, window},
      {"panel", style.panel.image, MStyleStateImage::Normal, 5, window},
      {"list and tree frame", style.control.image, MStyleStateImage::Normal, 3, panel},
      {"edit", style.edit.image, MStyleStateImage::Normal, 3, panel},
      {"menu", style.menu.image, MStyleStateImage::Normal, 3, window},
      {"button", style.button.image, MStyleStateImage::Normal, 3, panel},
      {"hovered button", style.button.image, MStyleStateImage::HL, 3, panel},
      {"pressed button", style.button.image, MStyleStateImage::Clicked, 3, panel},
      {"tab", style.tabset.item, MStyleStateImage::Normal, 3, window},
      {"hovered tab", style.tabset.item, MStyleStateImage::HL, 3, window},
      {"selected tab", style.tabset.selectedItem, MStyleStateImage::Normal, 3, window},
      {"menu bar", style.menubar.image, MStyleStateImage::Normal, 0, window},
      {"menu bar item", style.menubar.item, MStyleStateImage::Normal, 3, window},
      {"open menu bar item", style.menubar.selectedItem, MStyleStateImage::Normal, 3, window},
      {"selected list item", style.listSelectedItem, MStyleStateImage::Normal, 2, list},
      {"current list item", style.listSelector, MStyleStateImage::Normal, 2, list},
      {"selected menu item", style.menuSelectedItem, MStyleStateImage::Normal, 2, menu},
      {"current menu item", style.menuSelector, MStyleStateImage::Normal, 2, menu},
      {"tracker value", style.tracker.valueButton, MStyleStateImage::Normal, 2, panel},
      {"caption button", style.captionbutton.image, MStyleStateImage::Normal, 2, panel},
      {"hovered caption button", style.captionbutton.image, MStyleStateImage::HL, 2, panel},
      {"pressed or switched-on caption button", style.captionbutton.image, MStyleStateImage::Clicked, 2, panel},
  };
  for (const auto& p : plates) {
    const MBitmap* plate = Plate(p.set, p.state);
    ASSERT_NE(plate, nullptr) << p.name;
    EXPECT_GE(Lowest(text, TextGround(*plate, p.inset, p.ground)), 4.5) << p.name;
  }
}

// A switched-on caption toggle (an armed "Learn") shows the pressed look
// a checked button has, not only its text moved by the pressed offset.
TEST_F(DefaultStyleContrastTest, PressedButtonsAndCaptionButtonsHaveAPlateOfTheirOwn) {
  for (const MStyleButtonDefinition* definition : {&style.button, &style.captionbutton}) {
    const MBitmap* normal = Plate(definition->image, MStyleStateImage::Normal);
    const MBitmap* pressed = Plate(definition->image, MStyleStateImage::Clicked);
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(pressed, nullptr);
    ASSERT_TRUE(definition->image.images[MStyleStateImage::Clicked].defined);
    const int64_t pixels = int64_t(pressed->GetWidth()) * pressed->GetHeight();
    const bool sameSize = pressed->GetWidth() == normal->GetWidth() && pressed->GetHeight() == normal->GetHeight();
    EXPECT_FALSE(sameSize && std::equal(pressed->GetPixels(), pressed->GetPixels() + pixels, normal->GetPixels(),
                                        [](MColor a, MColor b) {
                                          return a.red == b.red && a.green == b.green && a.blue == b.blue &&
                                                 a.alpha == b.alpha;
                                        }));
    // Sunk with a light rim: the rim (the middle of the top edge) lighter
    // than the unpressed plate's, so an armed button reads among its
    // neighbours whether it is a caption button or a modulator's.
    const auto rim = [](const MBitmap& plate) { return Luminance(plate.GetPixels()[plate.GetWidth() / 2]); };
    EXPECT_GT(rim(*pressed), 2 * rim(*normal));
  }
}

// A graph's point tooltip ("Edit signal shape") draws the text colour on
// the dark colour.
TEST_F(DefaultStyleContrastTest, TheTextColourReadsOnTheDarkColourOfAGraphsTooltip) {
  MColor dark{};
  style.GetColor(dark, MStdColor::Dark, nullptr, kDrawStateEnabled);
  dark.alpha = 255;
  EXPECT_GE(Contrast(text, dark), 4.5);
}

TEST_F(DefaultStyleContrastTest, CaptionTextsReadOnTheirCaptionBands) {
  const MColor window = Middle(style.window.image);
  for (const MStyleFrameDefinition* frame : {&style.window, &style.panel, &style.control, &style.edit, &style.menu}) {
    for (const MStyleCaption* caption : {&frame->smallCaption, &frame->normalCaption, &frame->largeCaption}) {
      const MBitmap* band = Plate(caption->image, MStyleStateImage::Normal);
      ASSERT_NE(band, nullptr);
      EXPECT_GE(Lowest(caption->textColor, TextGround(*band, 3, window)), 4.5) << caption->captionHeight;
    }
  }
}

}  // namespace
}  // namespace vellisant::test
