#pragma once
// A value range drawn as a bar of evenly spaced cells, vertical when the
// control is at least as high as wide: a faint track over the whole range,
// then the segments (ranges) the owner attaches, in list order, later ones
// over earlier ones. Cells are whole: a value inside a cell lights all of it.
//
// Threads: GUI thread. The owner writes the ranges' values through their
// links; Update copies them when the bar is painted.

#include "controls/core/MControl.h"
#include "foundation/MList.h"
#include "values/MColor.h"

#include <cstdint>

class MButton;
class MDrawer;

class MBarMeter : public MControl {
 public:
  class Range {
   public:
    virtual ~Range() = default;
    virtual void Draw(MBarMeter& meter, MDrawer& drawer) = 0;
    virtual void Update() = 0;
    // Disabled ranges are neither updated nor drawn.
    bool enabled = true;
  };

  // Start and end read through links the owner may point elsewhere.
  class RangeBase : public Range {
   public:
    RangeBase() noexcept = default;
    RangeBase(const RangeBase&) = delete;
    RangeBase& operator=(const RangeBase&) = delete;
    void Update() override;

    void SetStart(double value) noexcept {
      *startLink = value;
      startWritten = true;
    }
    void SetEnd(double value) noexcept {
      *endLink = value;
      endWritten = true;
    }

    double start = 0.0;
    double end = 0.0;
    double startStorage = 0.0;
    double* startLink = &startStorage;
    bool startWritten = true;
    double endStorage = 0.0;
    double* endLink = &endStorage;
    bool endWritten = true;
  };

  // One colour: its own when its alpha is not 0, else the style's.
  class RangeColor : public RangeBase {
   public:
    void Draw(MBarMeter& meter, MDrawer& drawer) override;
    int32_t colorIndex = 1;
    MColor color{};
  };

  // Colour A up to the split, colour B above it.
  class Range2Colors : public RangeBase {
   public:
    void Draw(MBarMeter& meter, MDrawer& drawer) override;
    int32_t colorIndexA = 1;
    int32_t colorIndexB = 5;
    MColor colorA{};
    MColor colorB{};
    double split = 0.5;
  };

  // With a button: an MButton "text" beside (right) or below the bar.
  MBarMeter(MControl* parent, const MString& id, bool withButton = false, bool buttonBeside = false,
            uint32_t buttonFont = 0, uint32_t buttonWidth = 0, uint32_t buttonHeight = 0);
  ~MBarMeter() override;

  void GetContentSize(int32_t& width, int32_t& height) override;
  // The window around the meter may grow in width and height.
  uint8_t GetPlasticDirections() override { return 3; }
  void DrawContent(MDrawer& drawer) override;

  // The ranges are not owned.
  void AddRange(Range* range);
  // Fills the cells from `from` to `to` in the colour c.
  void DrawSegment(MDrawer& drawer, double from, double to, MColor c);
  // Lighter for dark colours, darker for light ones; alpha kept.
  static MColor ContrastColor(MColor c) noexcept;

  double minimum = 0.0;
  double maximum = 1.0;
  MButton* button = nullptr;
  uint32_t cellSize = 2;
  MList<Range*> ranges;
  ClickEvent buttonClicked;

 private:
  void OnButtonClick(MOnClickParams& params);
};
