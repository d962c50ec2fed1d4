// "Select parameter" over the plug-in's identifiers: the groups the
// identifiers' parts give, the preselection, and what OK and Cancel
// answer, through the adapter's operation as its callers use it.

#include "adapter/editor/AdapterEditorFixture.h"
#include "adapter/editor/MParameterSelector.h"
#include "adapter/editor/SelectorScript.h"
#include "controls/arrange/MSplitter.h"
#include "lists/MTreeControl.h"

#include <string>
#include <vector>

namespace {

using namespace vellisant::test;

// The fixture's adapter answering with identifiers of the test's choice.
class NamedParametersAdapter : public HostedFlangerAdapter {
 public:
  int32_t GetParameterCount() override {
    return ids.empty() ? HostedFlangerAdapter::GetParameterCount() : int32_t(ids.size());
  }
  MString GetParameterID(int32_t index) override {
    if (ids.empty()) return HostedFlangerAdapter::GetParameterID(index);
    return index >= 0 && index < int32_t(ids.size()) ? MString::CreateCopy(ids[size_t(index)].c_str()) : MString();
  }
  std::vector<std::string> ids;
};

class SelectorTest : public AdapterEditorFixture {
 protected:
  void SetUp() override {
    AdapterEditorFixture::SetUp();
    named = new NamedParametersAdapter;
    named->pluginName = "Vellisant";
    adapter.reset(named);
    MakeOffscreenEditorContext(GetModuleInstance());
  }

  static std::vector<std::string> Shown(const SelectorWindow& window) {
    std::vector<std::string> texts;
    for (const MStringListBoxItem* item : window.shownItems) texts.push_back(ToUTF8String(item->text));
    return texts;
  }
  static std::string TextOf(MTreeControlItem* item) { return item ? ToUTF8String(item->GetText()) : "(none)"; }

  NamedParametersAdapter* named = nullptr;
  ModalScript script;
};

TEST_F(SelectorTest, PartsBeforeTheLastAreGroupsFiledOnceAndOnePartIdentifiersSitUnderGlobal) {
  named->ids = {"Mix", "A - B - C", "A - D", "Out"};
  MTreeControlItem* root = nullptr;
  std::vector<std::string> rootRows, aRows, bRows;
  int32_t rootChildren = -1, aChildren = -1, groups = -1;
  std::string caption, a, b;
  script.During<SelectorWindow>([&](SelectorWindow& window) {
    caption = ToUTF8String(window.caption);
    groups = window.groupCount;
    root = window.tree->rootItem;
    rootChildren = root->children.GetCount();
    rootRows = Shown(window);
    if (rootChildren != 1) return;
    MTreeControlItem* groupA = root->children[0];
    a = TextOf(groupA);
    aChildren = groupA->children.GetCount();
    window.tree->SetSelected(groupA, false);
    window.Refresh();
    aRows = Shown(window);
    if (aChildren != 1) return;
    b = TextOf(groupA->children[0]);
    window.tree->SetSelected(groupA->children[0], false);
    window.Refresh();
    bRows = Shown(window);
    window.CloseWithResult(2);
  });
  EXPECT_EQ(adapter->SelectParameter(0), -1);
  EXPECT_TRUE(script.ran);
  EXPECT_EQ(caption, "Select parameter");
  EXPECT_EQ(groups, 2);
  EXPECT_EQ(rootChildren, 1);
  EXPECT_EQ(a, "A");
  EXPECT_EQ(aChildren, 1);
  EXPECT_EQ(b, "B");
  EXPECT_EQ(rootRows, (std::vector<std::string>{"Mix", "Out"}));
  EXPECT_EQ(aRows, (std::vector<std::string>{"D"}));
  EXPECT_EQ(bRows, (std::vector<std::string>{"C"}));

  // Identifiers of one part make no group: the single list holds them all.
  named->ids = {"Mix", "Out", "Gain"};
  std::vector<std::string> single;
  script.During<SelectorWindow>([&](SelectorWindow& window) {
    groups = window.groupCount;
    EXPECT_EQ(ToUTF8String(window.tree->rootItem->GetText()), "Global");
    EXPECT_EQ(window.clientControl, static_cast<MControlBase*>(window.singleList));
    EXPECT_TRUE(window.singleList->flags.visible);
    EXPECT_FALSE(window.splitter->flags.visible);
    single = Shown(window);
    window.CloseWithResult(2);
  });
  EXPECT_EQ(adapter->SelectParameter(1), -1);
  EXPECT_EQ(groups, 0);
  EXPECT_EQ(single, (std::vector<std::string>{"Mix", "Out", "Gain"}));
}

TEST_F(SelectorTest, OkAnswersTheChosenRowsIndexCancelMinusOneAndOkWithoutARowZero) {
  const std::vector<std::string> mixed = {"Mix", "A - B - C", "A - D", "Out", "A - E"};
  struct Case {
    const char* name;
    std::vector<std::string> ids;
    int32_t current;
    int32_t row;  // chosen in the shown list; -1 leaves the preselection
    uint32_t result;
    int32_t answer;
  } cases[] = {
      {"OK on the preselection", mixed, 4, -1, 1, 4},
      {"OK on another row of the group", mixed, 4, 0, 1, 2},
      {"cancel with a row selected", mixed, 2, 1, 2, -1},
      {"closed another way", mixed, 2, -1, 3, -1},
      // Nothing preselected: the root is shown, which has no rows here.
      {"OK without a row", {"A - x", "A - y"}, -1, -1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    named->ids = c.ids;
    script.During<SelectorWindow>([&](SelectorWindow& window) {
      MStringListBox& list = window.singleList->IsEffectivelyVisible() ? *window.singleList : *window.list;
      if (c.row >= 0) list.SetSelected(c.row, false);
      window.CloseWithResult(c.result);
    });
    EXPECT_EQ(adapter->SelectParameter(c.current), c.answer);
    EXPECT_TRUE(script.ran);
  }
}

TEST_F(SelectorTest, AnExistingIndexPreselectsItsGroupAndRowAnUnknownOneNothing) {
  named->ids = {"Mix", "A - B - C", "A - D", "Out", "A - E"};
  struct Case {
    int32_t current;
    const char* group;
    int32_t row;
  } cases[] = {{4, "A", 1}, {1, "B", 0}, {3, "Global", 1}, {-1, "(none)", 0}, {5, "(none)", 0}, {99, "(none)", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    std::string group;
    int32_t row = -1;
    script.During<SelectorWindow>([&](SelectorWindow& window) {
      group = TextOf(window.tree->selectedItem);
      row = window.list->selectedIndex;
      window.CloseWithResult(2);
    });
    EXPECT_EQ(adapter->SelectParameter(c.current), -1);
    EXPECT_EQ(group, c.group);
    EXPECT_EQ(row, c.row);
  }
}

TEST_F(SelectorTest, TheFlangersParametersAreGroupedByTheirIdentifiers) {
  // The adapter's own identifiers: the modulators' parameters are a group
  // each, under "LFO 1" and on.
  int32_t index = -1;
  for (int32_t i = 0; i < adapter->GetParameterCount() && index < 0; ++i)
    if (ToUTF8String(adapter->GetParameterID(i)).rfind("LFO 1 - ", 0) == 0) index = i;
  ASSERT_GE(index, 0);
  std::string group;
  script.During<SelectorWindow>([&](SelectorWindow& window) {
    group = TextOf(window.tree->selectedItem);
    window.CloseWithResult(1);
  });
  EXPECT_EQ(adapter->SelectParameter(index), index);
  EXPECT_EQ(group, "LFO 1");
}

}  // namespace
