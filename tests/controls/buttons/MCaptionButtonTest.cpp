/*
 * Checks what deleting a caption button gives up: an attached object handed over as owned dies
 * with it, a borrowed one survives, and the given and the switched content both lose one
 * reference.
 */
#include "controls/buttons/MCaptionButton.h"
#include "foundation/MAttachedDataTable.h"
#include "foundation/MTaggedValue.h"

#include <gtest/gtest.h>

namespace vellisant::test {
namespace {

class Tracked : public MObject {
 public:
  explicit Tracked(bool& gone) : gone_(gone) {}
  ~Tracked() override { gone_ = true; }

 private:
  bool& gone_;
};

TEST(MCaptionButtonTest, DestroyingDeletesOwnedAttachedObjectsLeavesPlainValuesAndReleasesBothContents) {
  bool ownedGone = false, borrowedGone = false;
  Tracked borrowed(borrowedGone);
  MContentRef given = MContentRef::FromText(MString("face"), 24);
  auto* button = new MCaptionButton(MString("pin"), given, true, MValueLink<bool>());
  button->help = MString("Pins the window");
  const MContentRef switched = button->GetSwitchedContent();
  // The test's handle and the button each hold a reference, so 2 here and 1 after the delete show
  // that the button dropped just its own.
  EXPECT_EQ(given.GetRefCount(), 2);
  EXPECT_EQ(switched.GetRefCount(), 2);
  button->attachedData.Set(MakeAttachedDataKey("OWND"), MTaggedValue::FromOwned(new Tracked(ownedGone)));
  button->attachedData.Set(MakeAttachedDataKey("PLAN"), MTaggedValue::FromBorrowed(&borrowed));
  delete button;
  EXPECT_TRUE(ownedGone);
  EXPECT_FALSE(borrowedGone);
  EXPECT_EQ(given.GetRefCount(), 1);
  EXPECT_EQ(switched.GetRefCount(), 1);
}

}  // namespace
}  // namespace vellisant::test
