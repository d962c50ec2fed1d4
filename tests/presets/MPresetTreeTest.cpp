/*
 * Checks the tree of folder nodes that LoadFolders builds from a presets document, the lookup of a
 * node by its element, the captions and the deletion of children. Shape turns a tree into a short
 * string and verifies the parent, depth and sibling links of every node on the way, so one string
 * comparison covers both structure and links.
 */
#include "PresetTestTools.h"
#include "presets/MPresetTree.h"

#include <gtest/gtest.h>

using presettest::Parse;
using presettest::U8;

namespace {

// name[child child ...] with depth checks on the way.
std::string Shape(const MPresetTree& node) {
  // A folder X holding Y and Z comes out as "X[Y[] Z[]]"; an unnamed node contributes only its
  // brackets.
  std::string out = U8(node.name) + "[";
  const MPresetTree* previous = nullptr;
  for (MPresetTree* child : node.children) {
    EXPECT_EQ(child->parent, &node);
    EXPECT_EQ(child->depth, node.depth + 1);
    EXPECT_EQ(child->previousSibling, previous);
    if (previous != nullptr) {
      EXPECT_EQ(previous->nextSibling, child);
    }
    EXPECT_EQ(child->flags, 0x34);
    out += (previous ? " " : "") + Shape(*child);
    previous = child;
  }
  // The last child must end the sibling chain.
  if (previous != nullptr) {
    EXPECT_EQ(previous->nextSibling, nullptr);
  }
  return out + "]";
}

TEST(MPresetTree, MirrorsTheFoldersOfTheDocument) {
  auto root = Parse(
      "<r><preset name=\"a\"><Directory Name=\"inside a preset\"/></preset>"
      "<Directory Name=\"X\"><Directory Name=\"Y\"/><preset name=\"b\"/><directory Name=\"Z\"><Directory Name=\"\"/>"
      "</directory></Directory><other><Directory Name=\"no\"/></other><Directory Name=\"W\"/></r>");
  MPresetTree top;
  top.LoadFolders(root.get());
  EXPECT_EQ(top.element, root.get());
  // The top node has no name, so the string starts with a bracket, and "[]" inside Z is the folder
  // whose name is empty. Folders inside a preset or inside "other" give no node.
  EXPECT_EQ(Shape(top), "[X[Y[] Z[[]]] W[]]");

  MXMLItem* z = root->GetSubItemAt(1)->GetSubItemAt(2);
  MPresetTree* found = FindPresetTreeItemByNode(&top, z);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(U8(found->name), "Z");
  // The lookup goes by element, and a preset element has no node of its own.
  EXPECT_EQ(FindPresetTreeItemByNode(&top, root->GetSubItemAt(0)), nullptr);
  EXPECT_EQ(FindPresetTreeItemByNode(&top, root.get()), &top);

  MPresetCaption caption = top.GetCaption();
  EXPECT_EQ(U8(caption.text), "Default");
  EXPECT_EQ(caption.font, 2);
  EXPECT_EQ(caption.textFlags, 24);
  EXPECT_EQ(U8(found->GetCaption().text), "Z");
  EXPECT_EQ(found->GetCaption().font, 0);
  // An empty folder name stays empty in the caption; the text "Default" belongs to the top node.
  EXPECT_EQ(U8(found->children[0]->GetCaption().text), "");

  MPresetTree::DeleteChildList(top.children, false);
  EXPECT_EQ(top.children.GetCount(), 0);
  EXPECT_EQ(top.children.GetCapacity(), 0);
}

TEST(MPresetTree, FolderWithoutNameStopsTheBuildAndKeepsWhatWasBuilt) {
  auto root = Parse(
      "<r><Directory Name=\"A\"/><Directory><Directory Name=\"lost\"/></Directory>"
      "<Directory Name=\"C\"/></r>");
  MPresetTree top;
  EXPECT_EQ(presettest::MessageOf([&] { top.LoadFolders(root.get()); }), "Could not find required attribute (Name).");
  // The nameless folder already had its node when the exception came, hence the second "[]"; its
  // child "lost" and the later sibling C were not reached.
  EXPECT_EQ(Shape(top), "[A[] []]");
}

}  // namespace
