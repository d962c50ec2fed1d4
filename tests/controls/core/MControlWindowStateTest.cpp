/*
 * Checks three window-state rules: when minimizing is refused, that a maximize toggle on a child
 * acts on the root window, and that dropping the layouts leaves the controls in place. The
 * minimize cases work purely on flags and owner pointers; the maximize test creates a system
 * window and has to destroy it itself.
 */
#include "ControlFixture.h"
#include "windowing/layout/MLayoutSide.h"

#include <gtest/gtest.h>

using namespace vellisant::test;

namespace {

class WindowStateTest : public ControlTest {};

TEST_F(WindowStateTest, MinimizingIsRefusedInsideAHostAndForWindowsOwnedByOneThere) {
  const struct {
    const char* name;
    bool editorInHost;
    bool dialogOwned;
    bool dialogHasOwner;
    bool expected;
  } cases[] = {
      {"plain window", false, false, true, true},
      {"editor attached to a host", true, false, true, false},
      {"dialog owned by a hosted editor", true, true, true, false},
      {"dialog owned by a free window", false, true, true, true},
      {"owned dialog without owner", true, true, false, true},
  };
  for (const auto& c : cases) {
    Probe editor(nullptr, MString("editor"));
    Probe dialog(nullptr, MString("dialog"));
    editor.flags.attachedToHost = c.editorInHost;
    dialog.flags.ownedWindow = c.dialogOwned;
    if (c.dialogHasOwner) dialog.owner = &editor;
    // An owned window is asked itself, else the editor. In the fourth case the dialog is asked and
    // its owner is in no host, so true is expected.
    Probe& asked = c.dialogOwned ? dialog : editor;
    EXPECT_EQ(asked.CanMinimize(), c.expected) << c.name;
  }
}

TEST_F(WindowStateTest, ToggleMaximizeMaximizesAndRestoresTheRootWindow) {
  Probe window(nullptr, MString("window"), 60, 40);
  system->CreateWindow(window, MString("window"), false, {0, 0}, {60, 40});
  Probe child(&window, MString("child"), 10, 10);
  EXPECT_FALSE(child.IsMaximized());
  child.ToggleMaximize();
  EXPECT_TRUE(window.IsMaximized());
  child.ToggleMaximize();
  EXPECT_FALSE(window.IsMaximized());
  system->DestroyWindow(window);
}

TEST_F(WindowStateTest, DeleteLayoutsEmptiesTheListAndKeepsTheControls) {
  Probe panel(nullptr, MString("panel"));
  Probe button(&panel, MString("button"), 10, 10);
  (new MLayoutRight(&panel))->AppendControl(button);
  // A second layout without controls: the list has to lose an empty layout as well as the one
  // holding the button.
  new MLayoutRight(&panel);
  panel.DeleteLayouts();
  EXPECT_EQ(panel.layouts.GetCount(), 0);
  EXPECT_EQ(button.parent, &panel);
  EXPECT_EQ(button.layout, nullptr);
}

}  // namespace
