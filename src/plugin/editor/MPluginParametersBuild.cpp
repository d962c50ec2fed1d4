// The build of a parameter panel's contents: the areas the plug-in asks
// for, the records reordered for the editor mode, group panels in rows,
// label-and-control grids, the bindings to the parameter indexes and the
// advanced window.

#include "controls/buttons/MButton.h"
#include "controls/buttons/MCaptionButton.h"
#include "controls/content/MControlContent.h"
#include "controls/content/MPanel.h"
#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "graphics/MTextLayout.h"
#include "plugin/MPluginHost.h"
#include "plugin/editor/CreateParameterControl.h"
#include "plugin/editor/MPluginParameters.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutOccupyBorder.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>
#include <new>

namespace {

using Record = MPluginParameter;

// Slider labels leave out kCentre, which the labels of the other two modes have.
constexpr uint8_t kSlidersLabelFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
constexpr uint8_t kLabelFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre | MTextLayout::kCentre;
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;
constexpr int32_t kGroupMinimalWidth = 195;
constexpr int32_t kBesideBorder = 8;
constexpr int32_t kBesideTopBorder = 3;
constexpr uint32_t kGroupHelpFlags = 7;
const char* const kGroupSwitchHelp =
    "<name><img icon=enable> button</name> switches the settings of this group on or off. While it is off, they are "
    "not used and their controls are disabled.";

bool ValidMode(int32_t mode) noexcept { return mode >= 0 && mode <= 2; }

// Pairs per grid row that the record asks for in the mode: positive values
// only, at most a full grid.
int32_t ModeColumns(const Record& record, int32_t mode) noexcept {
  if (!ValidMode(mode)) return 0;
  // Only the upper end is limited. Zero and negative values come back as they are, and callers
  // take anything not above zero as no request.
  return std::min(record.modeColumns[mode], MLayoutGrid::kMaxColumns);
}

bool BesidePrevious(const Record& record, int32_t mode) noexcept {
  // The order follows the mode numbers: 0 sliders, 1 knobs, 2 buttons. ValidMode is tested before
  // the array is indexed.
  static constexpr uint32_t kBits[3] = {Record::FlagBesidePreviousSliders, Record::FlagBesidePreviousKnobs,
                                        Record::FlagBesidePreviousButtons};
  return ValidMode(mode) && record.HasFlag(kBits[mode]);
}

// The main panel shows a record unless it is in the advanced window only,
// the advanced panel unless it is in the main panel only.
bool Shows(const Record& record, bool advanced) noexcept {
  if (record.HasFlag(Record::FlagHidden)) return false;
  const bool main = record.HasFlag(Record::FlagInMainPanel);
  const bool window = record.HasFlag(Record::FlagInAdvancedWindow);
  // With main set and window clear the record shows in the main panel only; with main clear and
  // window set, in the advanced one only. Both set or both clear shows it in both.
  return advanced ? !(main && !window) : !(window && !main);
}

MString Numbered(const char* prefix, int32_t k) { return MString(prefix) + IntegerToString(k); }

void Tag(MAttachedDataTable<16>& table, uint32_t key, MTaggedValue value) { table.Set(key, std::move(value)); }
void Tag(MAttachedDataTable<8>& table, uint32_t key, MTaggedValue value) { table.Set(key, std::move(value)); }

// The index travels with the record while Build reorders the list, so a binding carries the
// plug-in's index and not the place on screen.
struct Entry {
  Record* record;
  int32_t index;  // the position in the plug-in's order
};

// Goes through the records once and keeps a position in the layout: container_, row_ and grid_ say
// where the next control goes, and framedGroup_ says which caption takes the next switch.
// MakeAreas must run before Build, which starts from the container it chose.
class Builder {
 public:
  Builder(MPluginParameters& panel, int32_t mode, bool advanced) : panel_(panel), mode_(mode), advanced_(advanced) {}

  void MakeAreas(MContainer* holder, uint32_t infoFlags);
  void Build(MList<Entry>& entries);

 private:
  // What a record's build may have added, so that a failed one leaves
  // nothing behind.
  struct Mark {
    MControl* container;
    MLayoutTop* row;
    MLayoutGrid* grid;
    MPanel* framedGroup;
    int32_t containerChildren, containerLayouts;
    int32_t mainChildren, mainLayouts;
    int32_t framedOwned;
    int32_t groupSwitches;
    // MakeGroup clears this flag on the container before the new group, a change that trimming
    // children and layouts would not take back.
    bool containerCollapsable;
  };
  Mark Take() const;
  void Undo(const Mark& mark, int32_t index);

  void BuildRecord(int32_t k, Record& record, int32_t index);
  void MakeGroup(int32_t k, Record& record, int32_t index);
  void MakeCaptionSwitch(Record& record, int32_t index);
  void Place(MControl& control, Record* labelled);
  void Bind(MControl& control, Record& record, int32_t index);
  void MakeAdvancedWindow();

  MPluginParameters& panel_;
  // May lie outside 0 to 2. Shifts, column requests and beside flags are then ignored, and Place
  // lays labels out as for sliders.
  const int32_t mode_;
  const bool advanced_;
  MControl* main_ = nullptr;  // the parameters container
  // The main container, the extra one before a first group, or the latest group.
  MControl* container_ = nullptr;
  MLayoutTop* row_ = nullptr;
  MLayoutGrid* grid_ = nullptr;
  // The latest framed group, kept when an unframed group follows; a caption switch after that
  // still goes into the framed group's caption.
  MPanel* framedGroup_ = nullptr;
  // Counts cells, not pairs: 2 is one label and one control per row.
  int32_t defaultColumns_ = 2;
  bool hasAdvanced_ = false;
};

void Builder::MakeAreas(MContainer* holder, uint32_t infoFlags) {
  // Without areas of its own the plug-in shares the holder with the generated controls and gets no
  // right area.
  if ((infoFlags & MPluginInfo::InfoFlagOwnAreas) == 0) {
    panel_.parametersContainer = holder;
    panel_.editorPanelAreas = {holder, nullptr, &panel_};
    return;
  }
  const bool arrangement4 = (infoFlags & MPluginInfo::InfoFlagAreaArrangement4) != 0;
  MContainer* standard = nullptr;
  MContainer* user = nullptr;
  MContainer* right = nullptr;
  // Here all three areas are direct children of the holder. In the other branch standard and user
  // share an extra left container, so that they form one column beside right.
  if ((infoFlags & MPluginInfo::InfoFlagAreaArrangement5) == 0) {
    standard = new MContainer(holder, MString("standard"));
    user = new MContainer(holder, MString("user"));
    right = new MContainer(holder, MString("right"));
    if (arrangement4) {
      (new MLayoutRight(holder))->AppendControl(*right);
      auto* column = new MLayoutVertical(holder);
      column->AppendControl(*standard);
      column->AppendControl(*user);
    } else {
      auto* left = new MLayoutLeft(holder);
      left->AppendControl(*standard);
      left->AppendControl(*user);
      // Here right is the holder's client control, while in the other arrangement it has a layout
      // of its own.
      holder->SetClientControl(right);
    }
  } else {
    auto* left = new MContainer(holder, MString("left"));
    right = new MContainer(holder, MString("right"));
    standard = new MContainer(left, MString("standard"));
    user = new MContainer(left, MString("user"));
    auto* line = new MLayoutHorizontal(holder);
    line->AppendControl(*left);
    line->AppendControl(*right);
    auto* column = new MLayoutVertical(left);
    column->AppendControl(*standard);
    column->AppendControl(*user);
    if (arrangement4) {
      right->layoutRatio.x = 0;
    } else {
      left->flags.minimalSizeAsLayoutRatio = true;
      right->flags.minimalSizeAsLayoutRatio = true;
    }
  }
  standard->layoutRatio.y = 0;
  // Both results are needed later: Build starts from parametersContainer, and SetPlugin hands
  // editorPanelAreas to the plug-in once the build is done.
  panel_.parametersContainer = standard;
  panel_.editorPanelAreas = {user, right, &panel_};
}

void Builder::Build(MList<Entry>& entries) {
  main_ = panel_.parametersContainer;
  const int32_t count = entries.GetCount();

  // Each record moves by its shift for the mode, limited to the list; one
  // moved later leaves another at its place, which is looked at next.
  if (ValidMode(mode_)) {
    // The mark lives in the plug-in's record and outlasts a build, so marks from an earlier one
    // must go or those records would not move this time.
    for (Entry& entry : entries) entry.record->shiftDone = 0;
    int32_t p = 0;
    // With A, B, C, D and a shift of +2 on A, the order becomes B, C, A, D and p stays 0 to look
    // at B. With a shift of -2 on C instead, it becomes C, A, B, D and p goes on to 3, since place
    // 2 now holds B, which was seen already.
    while (p < count) {
      Record& record = *entries[p].record;
      const int32_t shift = record.modeShift[mode_];
      if (record.shiftDone != 0 || shift == 0) {
        ++p;
        continue;
      }
      // A record moved later is met again at its new place. Without the mark it would move again
      // each time, and at the end of the list the loop would never finish.
      record.shiftDone = 1;
      // Added in 64 bits so that a large shift cannot overflow. In a list of 4, place 3 with shift
      // +5 gives 8, limited to 3; place 1 with shift -3 gives -2, limited to 0.
      const int64_t target = std::clamp<int64_t>(int64_t(p) + shift, 0, count - 1);
      entries.Move(p, int32_t(target));
      if (shift < 0) ++p;
    }
  }

  // Records before a first group that stands beside them go into a
  // container of their own in the group's row.
  container_ = main_;
  // Only the first group this panel shows decides; the loop stops there whether or not the group
  // stands beside the earlier records.
  for (const Entry& entry : entries) {
    const Record& record = *entry.record;
    if (!Shows(record, advanced_) || record.type != Record::TypeGroup) continue;
    if (BesidePrevious(record, mode_)) {
      auto* first = new MContainer(main_, MString("MainContainer"));
      row_ = new MLayoutTop(main_);
      row_->AppendControl(*first);
      // Since container_ now differs from main_, MakeGroup keeps this row for the group instead of
      // starting a new one.
      container_ = first;
    }
    break;
  }

  // The first entry after the reordering sets the width, shown or not. Asking for 3 pairs gives 6
  // cells, which groups without a request of their own take over too.
  const int32_t firstColumns = count > 0 ? ModeColumns(*entries[0].record, mode_) : 0;
  defaultColumns_ = firstColumns > 0 ? 2 * firstColumns : 2;
  grid_ = new MLayoutGrid(container_, defaultColumns_, 0);

  panel_.parameterControls.Clear();
  panel_.captionButtons.Clear();
  panel_.groupSwitches.Clear();

  for (int32_t k = 0; k < count; ++k) {
    Record& record = *entries[k].record;
    const int32_t index = entries[k].index;
    // Tested before Shows, because a record meant for the window alone is not shown in the main
    // panel and would otherwise be passed over.
    if (record.HasFlag(Record::FlagInAdvancedWindow)) hasAdvanced_ = true;
    if (!Shows(record, advanced_)) continue;
    const Mark mark = Take();
    // A record that cannot be made is left out whole; other failures leave
    // the panel as it was before the record and go on to the caller.
    try {
      BuildRecord(k, record, index);
    } catch (const std::bad_alloc&) {
      Undo(mark, index);
    } catch (...) {
      Undo(mark, index);
      throw;
    }
  }

  // The test of advanced_ ends the recursion: the window's own build runs through here as well and
  // would otherwise open another window.
  if (hasAdvanced_ && !advanced_) MakeAdvancedWindow();
}

// Counts are enough because a build adds at the end of each list, so Undo can cut the lists back
// from the tail.
Builder::Mark Builder::Take() const {
  Mark mark{};
  mark.container = container_;
  mark.row = row_;
  mark.grid = grid_;
  mark.framedGroup = framedGroup_;
  mark.containerChildren = container_->children.GetCount();
  mark.containerLayouts = container_->layouts.GetCount();
  mark.mainChildren = main_->children.GetCount();
  mark.mainLayouts = main_->layouts.GetCount();
  mark.framedOwned = framedGroup_ != nullptr ? framedGroup_->ownedObjects.GetCount() : 0;
  mark.groupSwitches = panel_.groupSwitches.GetCount();
  mark.containerCollapsable = container_->flags.collapsable;
  return mark;
}

// Removes what a failed record's build added, newest first.
void Builder::Undo(const Mark& mark, int32_t index) {
  // Relies on a child leaving its parent's list when it is deleted, or the loop would not end.
  // Layouts are taken out of their list by hand instead.
  auto trimChildren = [](MControl* control, int32_t count) {
    while (control->children.GetCount() > count) delete control->GetChild(control->children.GetCount() - 1);
  };
  auto trimLayouts = [](MControl* control, int32_t count) {
    while (control->layouts.GetCount() > count) {
      MLayoutBase* layout = control->layouts.GetAt(control->layouts.GetCount() - 1);
      control->layouts.RemoveAt(control->layouts.GetCount() - 1);
      delete layout;
    }
  };
  // The bindings go before the controls they point at, until none is left for the index.
  while (panel_.parameterControls.Remove(index)) {
  }
  while (panel_.captionButtons.Remove(index)) {
  }
  while (panel_.groupSwitches.GetCount() > mark.groupSwitches)
    panel_.groupSwitches.RemoveAt(panel_.groupSwitches.GetCount() - 1);
  // Caption switches belong to the framed group's ownedObjects and not to its children, so the
  // trimming below would not reach them.
  if (mark.framedGroup != nullptr) {
    MList<MObject*>& owned = mark.framedGroup->ownedObjects;
    while (owned.GetCount() > mark.framedOwned) delete owned.TakeAt(owned.GetCount() - 1);
  }
  trimChildren(mark.container, mark.containerChildren);
  trimLayouts(mark.container, mark.containerLayouts);
  // New groups are children of main_ even while container_ is an earlier group, so both places are
  // cut back unless they are the same.
  if (main_ != mark.container) {
    trimChildren(main_, mark.mainChildren);
    trimLayouts(main_, mark.mainLayouts);
  }
  mark.container->flags.collapsable = mark.containerCollapsable;
  // MakeGroup sets row_ and framedGroup_ before it is finished, so after a failure they may point
  // at objects deleted above.
  container_ = mark.container;
  row_ = mark.row;
  grid_ = mark.grid;
  framedGroup_ = mark.framedGroup;
}

void Builder::BuildRecord(int32_t k, Record& record, int32_t index) {
  // The first record's columns are already in the grid that Build made. A later request starts a
  // new grid, which the records after it go on filling.
  if (k > 0) {
    const int32_t pairs = ModeColumns(record, mode_);
    if (pairs > 0) grid_ = new MLayoutGrid(container_, 2 * pairs, 0);
  }
  switch (record.type) {
    case Record::TypeBool:
      // Without a framed group there is no caption to hold the switch, so the record falls through
      // and becomes an ordinary control.
      if (record.asBool.captionSwitch != 0 && framedGroup_ != nullptr) {
        MakeCaptionSwitch(record, index);
        return;
      }
      [[fallthrough]];
    case Record::TypeFloat:
    case Record::TypeInteger:
    case Record::TypeEnum:
    case Record::TypeText: {
      MValue* value = nullptr;
      bool needsLabel = true;
      MControl* control = CreateParameterControl(record, container_, value, needsLabel, mode_);
      // A null control means the record gets no label and no binding.
      if (control == nullptr) return;
      // Bound before it is placed; should a later step throw, Undo finds the binding by the same
      // index.
      panel_.parameterControls.Insert(index, control);
      Place(*control, needsLabel ? &record : nullptr);
      Bind(*control, record, index);
      return;
    }
    case Record::TypeGroup:
      MakeGroup(k, record, index);
      return;
    case Record::TypeAction: {
      // The click handler finds the record through the index tag that Bind sets; the button is not
      // entered in parameterControls.
      auto* button = new MButton(container_, Numbered("Button", k), MContentRef::FromText(record.name, kTextFlags));
      button->onClick.AddHandler(&panel_, &MPluginParameters::OnActionButtonClick);
      if (!record.help.IsEmpty()) button->SetHelp(record.help);
      Place(*button, nullptr);
      Bind(*button, record, index);
      return;
    }
    default:
      return;
  }
}

void Builder::MakeCaptionSwitch(Record& record, int32_t index) {
  auto* button = new MCaptionButton(record.key, MContentRef::FromText(record.name, kTextFlags), true,
                                    MValueLink<bool>(GetStateBool(record)));
  // The group takes ownership before anything else is set, so if a later step here fails, Undo can
  // find the button and delete it.
  framedGroup_->AddOwnedObject(button);
  button->help = record.help;
  Tag(button->attachedData, MPluginParameters::kIndexKey, MTaggedValue::FromValue(index));
  button->onClick.AddHandler(&panel_, &MPluginParameters::OnCaptionSwitchClick);
  panel_.captionButtons.Insert(index, button);
}

void Builder::MakeGroup(int32_t k, Record& record, int32_t index) {
  const bool beside = BesidePrevious(record, mode_);
  MControl* previous = container_;
  // In the main container a group always starts a row. After another container it does so only
  // when it is not beside the previous one; otherwise row_ stays and both share it.
  if (container_ == main_) {
    row_ = new MLayoutTop(main_);
  } else {
    container_->GetSizeLimits();
    container_->flags.collapsable = false;
    if (!beside) row_ = new MLayoutTop(main_);
  }
  const bool framed = record.HasFlag(Record::FlagFramed);
  // The parent is main_ and not container_, so groups stand next to or below each other and never
  // inside one another.
  auto* group = new MPanel(main_, Numbered("Group", k), framed);
  if (framed) framedGroup_ = group;
  if (beside && previous != main_) group->JoinCollapseRing(*previous);
  group->minimalClientSize.x = kGroupMinimalWidth;
  // The help before the caption: a style pass over a captioned group
  // without help hides its help button for good (a panel rebuilt while
  // shown).
  if (record.help.IsEmpty()) {
    group->flags.container = true;
    group->SetShowHelp(kGroupHelpFlags);
  } else {
    group->SetHelp(record.help);
  }
  group->SetCaption(record.name, MCaptionType::Small);
  group->flags.collapsable = record.HasFlag(Record::FlagCollapsible);
  row_->AppendControl(*group);
  // Beside the first rows, the group's first row starts as low as theirs:
  // at the panel's top edge its field's frame would be cut.
  if (!framed && beside) new MLayoutOccupyBorder(group, kBesideBorder, kBesideTopBorder, 0, 0);
  if (record.asGroup.icon != nullptr) {
    auto* icon = new MStatic(group, MString("icon"),
                             MContentRef::FromBitmap(const_cast<MBitmap*>(record.asGroup.icon), 0), false);
    (new MLayoutRight(group))->AppendControl(*icon);
  }
  const int32_t pairs = ModeColumns(record, mode_);
  // A group asking for 2 pairs gets 4 cells per row; one asking for nothing gets the count taken
  // from the first record.
  auto* grid = new MLayoutGrid(group, pairs > 0 ? 2 * pairs : defaultColumns_, 0);
  if (record.attachment != nullptr)
    if (MPluginParameters::GroupPresetButtonsMaker maker = MPluginParameters::groupPresetButtons.load())
      maker(*record.attachment, *group);
  if (std::atomic<bool>* groupSwitch = record.asGroup.groupSwitch) {
    auto* button = new MCaptionButton(MString("enable"), MContentRef::FromIcon(MStdIcon::Enable, 0), true,
                                      MValueLink<bool>(reinterpret_cast<bool*>(groupSwitch)));
    button->help = TranslateText(MString(kGroupSwitchHelp));
    group->AddOwnedObject(button);
    Tag(button->attachedData, MPluginParameters::kIndexKey, MTaggedValue::FromValue(index));
    // OnGroupSwitchClick finds the group through this tag. It is borrowed because the group owns
    // the button, not the other way round.
    Tag(button->attachedData, MPluginParameters::kGroupKey, MTaggedValue::FromBorrowed(group));
    button->onClick.AddHandler(&panel_, &MPluginParameters::OnGroupSwitchClick);
    // Gives the contents their first state; afterwards the click handler, UpdateStyle and
    // UpdateParameterStates read the switch again through the entry added next.
    group->flags.childrenEnabled = groupSwitch->load();
    panel_.groupSwitches.Add({group, groupSwitch});
  }
  Tag(group->attachedData, MPluginParameters::kIndexKey, MTaggedValue::FromValue(index));
  // Separate from the switch: this flag enables or disables the group itself, while
  // childrenEnabled governs only what is inside.
  group->SetEnabled(record.HasFlag(Record::FlagEnabled));
  panel_.parameterControls.Insert(index, group);
  // From here on records go into this group until the next group record.
  container_ = group;
  grid_ = grid;
}

// Without a label the control takes both cells of its pair.
void Builder::Place(MControl& control, Record* labelled) {
  if (labelled == nullptr) {
    grid_->AppendControl(control);
    // Spanning two cells and skipping the second keeps the pairs aligned. In a grid of 4 cells the
    // control fills cells 0 and 1, and the next label starts at cell 2.
    grid_->SetSpan(control, 2, false);
    grid_->SkipCells(1);
    return;
  }
  const Record& record = *labelled;
  // Written as neither knobs nor buttons, so a mode outside 0 to 2 counts as sliders.
  const bool sliders = mode_ != 1 && mode_ != 2;
  auto* label = new MStatic(container_, record.key + MString("Label"),
                            MContentRef::FromText(record.name, sliders ? kSlidersLabelFlags : kLabelFlags), true);
  label->layoutBorder.x = 2;
  if (record.HasFlag(Record::FlagBoldLabel)) label->SetFont(MStdFont::Bold);
  // Through this link SetEnabled on the control takes the label along.
  control.linkedControl = label;
  if (mode_ == 1) {
    label->layoutPlacement = 0;
    label->layoutRatio.x = 0;
  }
  // The order decides the cells: the label takes the first of the pair, the control the second.
  grid_->AppendControl(*label);
  grid_->AppendControl(control);
}

void Builder::Bind(MControl& control, Record& record, int32_t index) {
  // OnControlValueChanged learns the parameter from this tag alone; without it a change would go
  // out with index -1.
  Tag(control.attachedData, MPluginParameters::kIndexKey, MTaggedValue::FromValue(index));
  control.changed.AddHandler(&panel_, &MPluginParameters::OnControlValueChanged);
  control.SetEnabled(record.HasFlag(Record::FlagEnabled));
}

void Builder::MakeAdvancedWindow() {
  if (panel_.advancedPanel != nullptr && panel_.ownsAdvancedPanel != 0) delete panel_.advancedPanel;
  panel_.advancedPanel = nullptr;
  MPluginHost* host = panel_.host;
  auto* window = new MPluginParameters(nullptr, host->name + MString("Advanced"), true, true);
  // Stored before the window's own build, so that if the build throws, the panel still holds the
  // window and Clear deletes it.
  panel_.advancedPanel = window;
  // Lets a change made in the window find and repaint the control of the same record in the main
  // panel.
  window->mainPanel = &panel_;
  window->SetControlType(MControlType::Window);
  window->InitAsWindow(panel_.GetRootControl(), MString("Advanced settings"), true, {0, 0}, {1, 1}, 0);
  // Runs a whole second build for the same host while the main panel's SetPlugin is still under
  // way.
  window->SetPlugin(host, true);
  // Made after all the records, in a row of its own. It carries no parameter index, since it opens
  // the window and stands for no record.
  auto* button =
      new MButton(main_, MString("AdvancedButton"), MContentRef::FromLiteral("Advanced settings", kTextFlags));
  button->SetFont(MStdFont::Large3);
  button->onClick.AddHandler(&panel_, &MPluginParameters::OnAdvancedButtonClick);
  (new MLayoutTop(main_))->AppendControl(*button);
}

}  // namespace

void MPluginParameters::CreateControls(MPluginParameters& panel, MList<MPluginParameter*> records, int32_t mode,
                                       bool advanced) {
  // SetPlugin already holds this lock when it calls, so the same thread takes it a second time
  // here.
  MSynchronizationGuard guard(panel.GetWindowLock(), MERWLock::kExclusive);
  const uint32_t infoFlags =
      panel.host != nullptr && panel.host->info != nullptr ? panel.host->info->infoFlags.Load() : 0u;
  Builder builder(panel, mode, advanced);
  // Comes before the test for an empty list, so a plug-in without parameters still has areas when
  // SetPlugin opens its editor panel.
  builder.MakeAreas(panel.GetContentHolder(), infoFlags);
  if (records.IsEmpty()) return;
  // Indexes are positions in the order the plug-in gave.
  MList<Entry> entries;
  // After the reordering, the entry in place 0 may well carry index 5, and its control is then
  // bound to 5.
  for (int32_t i = 0; i < records.GetCount(); ++i) entries.Add({records[i], i});
  records.Clear();
  builder.Build(entries);
}
