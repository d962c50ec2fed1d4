#pragma once
// The value interface: an object bound to one variable of the program that
// knows the variable's range, default, steps and texts. Controls never touch
// the variable; they ask the value for texts, for the position between 0 and
// 1 and the number of discrete values, and ask it to step, take a position
// or parse a typed text. Settings code saves and loads it as one attribute.
//
// Operations that can change the variable return whether they did. Values
// outside the range are clamped, never refused; nothing here throws.
//
// Threads: a value has no lock. Value controls call it under their window's
// lock; other code reaching one value from two threads serialises itself.

#include "foundation/MCharFilter.h"
#include "values/MContentRef.h"
#include "values/MStorable.h"

#include <cstdint>
#include <vector>

class MValue;

// Replaces a value's own texts. Called with an empty text: returns the
// display text of the current value. Called with a typed text: reads it into
// the variable; the answer is ignored. The context is the value's user value.
using MValueTextConverter = MString (*)(MValue& value, const MString& text);

// The binding of a value (or control) to a variable: an outside variable
// (target names it), a private value with a start value (target names the
// record's own value, hasValue set) or a private value without one (hasValue
// clear). Copying keeps an outside target and points a private one at the
// copy's own value.
template <class T>
struct MValueLink {
  // Private, without a start value.
  MValueLink() noexcept : target(&value) {}
  // Bound to `variable`; null gives a private value without a start value.
  MValueLink(T* variable) noexcept : target(variable ? variable : &value) {}
  // Private, starting at `start`.
  static MValueLink Holding(const T& start) {
    MValueLink link;
    link.value = start;
    link.hasValue = true;
    return link;
  }

  MValueLink(const MValueLink& other) : value(other.value), target(&value), hasValue(other.hasValue) {
    if (!other.IsPrivate()) target = other.target;
  }
  MValueLink& operator=(const MValueLink& other) {
    if (this != &other) {
      value = other.value;
      hasValue = other.hasValue;
      target = other.IsPrivate() ? &value : other.target;
    }
    return *this;
  }

  bool IsPrivate() const noexcept { return target == &value; }

  T value{};
  T* target;
  bool hasValue = false;
};

class MValue : public MStorable {
 public:
  // Text-drawing flags of every content a value creates.
  static constexpr uint8_t kContentTextFlags = 24;

  // Save is MStorable's. Load is MStorable's, then Clamp.
  void Load(MXMLItem& item) override;
  // Reads the value's properties from an element of a control description;
  // here only "id", which becomes the name.
  virtual void LoadProperties(MXMLItem& item);
  // Filter of edit fields that type into the value; all characters here.
  virtual const MCharFilter::Interface& GetCharFilter() const;
  // Display text: the converter's when one is set, else FormatValue.
  virtual MString GetText();
  // The type's own text of the current value.
  virtual MString FormatValue() const = 0;
  // New content (one reference, owned by the caller) showing GetText.
  virtual MContentRef CreateContent();
  // New content showing the text the value would have at `position` (0-1);
  // the variable is not touched.
  virtual MContentRef CreateContentAt(double position) const = 0;
  // Through the converter (result true) or ParseText, then Clamp in both
  // cases.
  virtual bool SetText(const MString& text);
  // The type's own parsing; true when the variable changed. Text that does
  // not parse leaves the variable alone and gives false.
  virtual bool ParseText(const MString& text) = 0;
  // The names of a value whose texts are names (a shape, a mode, a kind),
  // in order; empty for a value whose texts are numbers.
  virtual std::vector<MString> GetNames() const;
  // Whether a typed text reads as a value. Here: any text when the value has
  // no names (a number's reader makes 0 of a text without a number), else
  // one of its names in any letter case.
  virtual bool TakesText(const MString& text) const;
  // Forces the variable into the range.
  virtual void Clamp() = 0;
  // Moves by steps whose size grows with the acceleration.
  virtual bool StepAccelerated(int32_t steps, int32_t acceleration) = 0;
  // Moves by small steps.
  virtual bool Step(int32_t steps) = 0;
  // Position of the value in its range.
  virtual double GetNormalized() const = 0;
  virtual bool SetNormalized(double position) = 0;
  // Number of discrete values; 0 for a continuous value.
  virtual int32_t GetStepCount() const = 0;
  // Content showing discrete value number `index`: here the text at
  // index / (count - 1), or at 0 when there are fewer than two steps.
  virtual MContentRef CreateStepContent(int32_t index) const;
  // Columns wanted for the value-choice menu; 0, no wish.
  virtual int32_t GetMenuColumnCount() const;
  // Selects discrete value number `index` by its position (see
  // CreateStepContent); a continuous value goes to its minimum.
  virtual bool SetStep(int32_t index);

  MValueTextConverter GetTextConverter() const noexcept { return textConverter_; }
  void SetTextConverter(MValueTextConverter converter) noexcept { textConverter_ = converter; }

 protected:
  MValue() = default;

  static MContentRef TextContent(const MString& text) { return MContentRef::FromText(text, kContentTextFlags); }

 private:
  MValueTextConverter textConverter_ = nullptr;
};
