#pragma once
// A drawer bound to one control: it answers the style services from the
// style of the control's root (or the default style when the root has
// none), with the control and the draw state taken when it is made. The
// renderer makes one per control it draws; with a null control it asks
// the default style about no control. Without any style it answers null,
// 0 and transparent black, and leaves lengths unscaled.
//
// MScopedControlDrawer borrows a drawer without target from the renderer
// of a control's style for its scope, for measuring text and asking the
// style; it does not draw.

#include "graphics/MDrawer.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/base/MControlBase.h"
#include "graphics/base/MStyle.h"

#include <cstdint>

template <class Base>
class MDrawerUsingStyle : public Base {
 public:
  // Painting thread.
  MDrawerUsingStyle(MControlBase* control, MBitmap* target, bool native = false)
      : Base(target, native),
        control_(control),
        drawState_(control != nullptr ? control->GetDrawState() : 0),
        style_(control != nullptr ? control->GetStyle() : GetDefaultStyle()) {
    if (control != nullptr && control->flags.textShadow && style_ != nullptr) {
      this->textShadowStrength_ = style_->GetTextShadowAlpha(*control);
    }
  }

  MControlBase* GetControl() const noexcept { return control_; }
  MStyle* GetStyle() const noexcept { return style_; }

  MBitmap* GetIcon(MStdIcon icon) const override {
    return style_ != nullptr ? style_->GetIcon(icon, control_, drawState_) : nullptr;
  }
  MBitmap* GetBitmap(MStdBitmap bitmap) const override {
    return style_ != nullptr ? style_->GetBitmap(bitmap, control_, drawState_) : nullptr;
  }
  MFont* GetFont(MStdFont font) const override {
    if (static_cast<int32_t>(font) == -1) font = control_ != nullptr ? control_->font : MStdFont{};
    return style_ != nullptr ? style_->GetFont(font, control_, drawState_) : nullptr;
  }
  MColor GetColor(MStdColor role) const override {
    MColor color{};
    if (style_ != nullptr) style_->GetColor(color, role, control_, drawState_);
    return color;
  }
  int32_t GetMetric(MStdMetric metric) const override { return style_ != nullptr ? style_->GetMetric(metric) : 0; }
  int32_t GetStateMetric() const override {
    if (style_ == nullptr) return 0;
    return style_->GetMetric((drawState_ & kDrawStateEnabled) ? MStdMetric::AlphaEnabled : MStdMetric::AlphaDisabled);
  }
  int32_t ScaleX(int32_t length) const override { return style_ != nullptr ? style_->ScaleX(length) : length; }
  int32_t ScaleY(int32_t length) const override { return style_ != nullptr ? style_->ScaleY(length) : length; }
  MDrawState GetDrawState() const override { return drawState_; }
  void SetDrawState(MDrawState state) override { drawState_ = state; }

 private:
  MControlBase* control_;
  MDrawState drawState_;
  MStyle* style_;
};

extern template class MDrawerUsingStyle<MDrawerToMBitmap>;

class MScopedControlDrawer {
 public:
  // GUI thread. The drawer is null when the control has no style or the
  // style no renderer.
  explicit MScopedControlDrawer(MControlBase& control);
  ~MScopedControlDrawer();
  MScopedControlDrawer(const MScopedControlDrawer&) = delete;
  MScopedControlDrawer& operator=(const MScopedControlDrawer&) = delete;

  MDrawer* GetDrawer() const noexcept { return drawer_; }
  MDrawer* operator->() const noexcept { return drawer_; }

 private:
  MControlBase* control_;
  MDrawer* drawer_ = nullptr;
};
