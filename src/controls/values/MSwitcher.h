#pragma once
// The value as text between two repeating arrow buttons ("Up" and "Down");
// a click on the text (or Enter) opens the value menu, the wheel and the
// Up and Down keys step the value.
//
// Threads: GUI thread.

#include "controls/values/MControlValue.h"

class MRepeaterButton;

class MSwitcher : public MControlValue {
 public:
  // Control type "switcher", tab stop, the two arrows in right layouts.
  MSwitcher(MControl* parent, const MString& id, MValue* value, bool ownsValue);

  uint8_t GetPlasticDirections() override { return 1; }
  // Link when the value has choices.
  MStdCursor GetCursor(int32_t x, int32_t y, MCursor*& custom) override;
  bool HandleEvent(const MInputEvent& event) override;
  void CollectHelpItems(MXMLItem& help) override;
  bool HasHelpPage() override { return true; }

  // Accelerated single steps up and down (the arrows' click handlers).
  void OnUpClicked(MOnClickParams& params);
  void OnDownClicked(MOnClickParams& params);
  void SetButtonsVisible(bool visible);

  MRepeaterButton* up = nullptr;
  MRepeaterButton* down = nullptr;

 private:
  bool StepAccelerated(int32_t direction);
};
