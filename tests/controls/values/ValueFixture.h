#pragma once
// Value controls in a laid-out window on the off-screen backend: values of
// the three kinds the controls meet (a stepped number, a continuous number,
// a list of names), a listener counting the posted notifications, a style
// with a tracker value box, and fakes of the menus and the text entry.

#include "controls/core/ControlFixture.h"
#include "controls/core/MControlDialogs.h"
#include "controls/values/MControlValue.h"
#include "foundation/MStringList.h"
#include "foundation/threads/MEventProcessor.h"
#include "values/MValueList.h"
#include "values/MValueNumber.h"
#include "windowing/layout/MLayout.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace vellisant::test {

using IntValue = MValueNumber<int, int, 1, 0>;
using RealValue = MValueNumber<double, double, 0, 0>;
using ListValue = MValueList<MString, const MStringList&, int>;

class Listener : public MEventTarget {
 public:
  void OnNotify(MOnNotifyParams&) { ++notifications; }
  int32_t notifications = 0;
};

// A style whose trackers have a value box of `box` pixels and a track
// margin of `margin`, mapped as the textured style maps them.
class ValueStyle : public RecordingStyle {
 public:
  double GetTrackerValueAt(const MControlBase& control, int32_t x) override {
    int32_t w = control.GetCurrentWidth();
    if (HasBox(control)) w = w - box - 1;
    return double(x - margin) / double(w - 2 * margin);
  }
  MRect& GetTrackerValueRect(MRect& rect, const MControlBase& control) override {
    if (!HasBox(control)) return rect = MRect::Empty();
    const int32_t w = control.GetCurrentWidth();
    return rect = MRect{std::max(w - box, 0), 0, w - 1, control.GetCurrentHeight() - 1};
  }
  bool HasBox(const MControlBase& control) const {
    return box > 0 && control.flags.showValue && control.GetCurrentWidth() * 10 >= box * 13;
  }
  int32_t box = 0;
  int32_t margin = 0;
};

// The menus as the lists library will give them: a menu records its items
// and its showing; a window answers ShowModal by the script.
class FakeMenu : public MControl {
 public:
  FakeMenu() : MControl(nullptr, MString()) {}
  ~FakeMenu() override { ++*deleted; }
  void ShowModeless(MControl* owner) override { shownBy = owner; }
  std::vector<std::pair<MString, int32_t>> items;
  MControl* shownBy = nullptr;
  MControlValue* chooser = nullptr;
  std::shared_ptr<int32_t> deleted = std::make_shared<int32_t>(0);
};

class FakeWindowMenu : public MControl {
 public:
  explicit FakeWindowMenu(const MString& id, std::function<uint32_t(FakeWindowMenu&)> answer)
      : MControl(nullptr, id), answer_(std::move(answer)) {}
  uint32_t ShowModal(MControl* owner) override {
    shownBy = owner;
    return answer_ ? answer_(*this) : 0;
  }
  // The choice indexes of each layout, in order.
  std::vector<std::vector<int32_t>> Layouts() const;
  MControl* shownBy = nullptr;

 private:
  std::function<uint32_t(FakeWindowMenu&)> answer_;
};

class FakeMenus : public MValueMenuServices {
 public:
  MControl* CreateMenu() override {
    auto* menu = new FakeMenu;
    menus.push_back(menu);
    return menu;
  }
  void AppendMenuItem(MControl& menu, const MContentRef& content, int32_t value) override {
    static_cast<FakeMenu&>(menu).items.push_back({content.GetData().GetText(content), value});
  }
  void ConnectChoice(MControl& menu, MControlValue& control) override {
    static_cast<FakeMenu&>(menu).chooser = &control;
  }
  MControl* CreateWindowMenu(const MString& id) override {
    windowIds.push_back(id);
    return new FakeWindowMenu(id, [this](FakeWindowMenu& window) {
      windowLayouts = window.Layouts();
      return answer(window);
    });
  }
  void MovePopupInsideWorkArea(MControl&, MControlBase::Point at) override { placedAt.push_back(at); }

  std::vector<FakeMenu*> menus;  // owned by the controls
  std::vector<MString> windowIds;
  std::vector<std::vector<int32_t>> windowLayouts;
  std::vector<MControlBase::Point> placedAt;
  // The user's answer in the grouped window: the modal result.
  std::function<uint32_t(FakeWindowMenu&)> answer = [](FakeWindowMenu&) { return 0u; };
};

// The text entry answered as scripted.
class FakeEntry : public MControlDialogs {
 public:
  void ShowHelpWindow(MControl&) override {}
  bool AskYesNo(MControl*, const MString&, const MString&) override { return true; }
  void ShowError(MControl*, const MString&, const MString&) override {}
  bool EnterText(MControl* owner, const MString&, const MString& prompt, MString& text) override {
    ++open;
    maxOpen = std::max(maxOpen, open);
    prompts.push_back(prompt);
    proposals.push_back(text);
    if (during) during();
    --open;
    if (!ok) return false;
    text = answer;
    owners.push_back(owner);
    return true;
  }
  bool ok = true;
  MString answer;
  std::function<void()> during;
  int32_t open = 0, maxOpen = 0;
  std::vector<MString> prompts, proposals;
  std::vector<MControl*> owners;
};

class ValueTest : public ControlTest {
 protected:
  ValueTest() {
    root.size = {400, 300};
    root.style = &valueStyle;
    SetValueMenuServices(&menus);
    SetControlDialogs(&entry);
  }
  ~ValueTest() override {
    Deliver();
    SetValueMenuServices(nullptr);
    SetControlDialogs(nullptr);
  }
  // Places the control at (10, 10) with the size, lays the window out and
  // forgets what that repainted.
  template <class C>
  C* Place(C* control, MControlBase::Point extent = {120, 20}) {
    control->position = {10, 10};
    control->size = extent;
    control->changed.AddHandler(&listener, &Listener::OnNotify);
    if (window == 0) {
      window = MakeWindow(root);
      backend->show(window);
    } else {
      root.UpdateStyleRecursive();
    }
    Deliver();
    listener.notifications = 0;
    valueStyle.recorder->Clear();
    return control;
  }
  void Deliver() { GetGlobalEventProcessor().ProcessPendingEvents(); }
  int32_t Notified() {
    Deliver();
    const int32_t n = listener.notifications;
    listener.notifications = 0;
    return n;
  }
  bool Repainted(MControlBase* control) const {
    const auto& list = valueStyle.recorder->invalidated;
    return std::find(list.begin(), list.end(), control) != list.end();
  }
  // Root-window coordinates of a point of a control placed by Place.
  bool Send(uint32_t type, int32_t x, int32_t y, uint32_t modifiers = 0, uint32_t key = 0, int32_t wheel = 0) {
    backend->set_pointer_position({10 + 10 + x, 20 + 10 + y});
    MInputEvent event;
    event.type = type;
    event.x = 10 + x;
    event.y = 10 + y;
    event.modifiers = modifiers;
    event.key = key;
    event.wheelDelta = wheel;
    return root.SendEvent(event);
  }
  bool Key(uint32_t key, uint32_t modifiers = 0, uint32_t type = kInputKeyDown) {
    return Send(type, 0, 0, modifiers, key);
  }
  // A list value over `names`, which it fills.
  ListValue* List(std::vector<MString> texts, int start = 0) {
    names = MStringList();
    for (const MString& text : texts) names.Add(text);
    return new ListValue(MValueLink<int>::Holding(start), names, names.GetCount());
  }
  static MString ContentText(MControlContent& control) {
    const MContentRef content = control.GetContent();
    return content.GetData().GetText(content);
  }

  ValueStyle valueStyle;
  MStringList names;  // the names of list values, outliving the controls
  MControl root{nullptr, MString("root")};
  uint64_t window = 0;
  Listener listener;
  FakeMenus menus;
  FakeEntry entry;
};

inline std::vector<std::vector<int32_t>> FakeWindowMenu::Layouts() const {
  std::vector<std::vector<int32_t>> result;
  for (MLayoutBase* each : layouts) {
    auto* layout = dynamic_cast<MLayout*>(each);
    if (layout == nullptr) continue;
    result.emplace_back();
    for (int32_t i = 0; i < layout->GetControlCount(); ++i)
      result.back().push_back(
          int32_t(MString::ToInteger(static_cast<MControlBase*>(layout->GetControlAt(i))->GetID())));
  }
  return result;
}

}  // namespace vellisant::test
