// The name text of the five kinds that carry one, read through the one body
// of GetNameString. Here because this is the lowest suite that sees them all.

#include "dialogs/MDirectoryTreeDynamic.h"
#include "graphics/MFont.h"
#include "graphics/MNameText.h"
#include "lists/MListBoxItem.h"
#include "lists/MMenuItem.h"
#include "lists/MTreeControlItem.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace vellisant::test {
namespace {

// Sets the inherited name directly, so that a descriptor with a name can be made from a text
// alone.
class NamedFace : public MFontDescriptor {
 public:
  explicit NamedFace(const MString& face) { name_ = face; }
};

// A label for the trace and a function that builds the object. The result is held through the
// common base, so deleting it relies on a virtual destructor there.
struct Kind {
  const char* name;
  std::function<std::unique_ptr<MNameText>(const MString& text)> make;
};

// An entry added here goes through both tests. The menu and tree items receive their text wrapped
// in a content object, the others take it directly.
const Kind kKinds[] = {
    {"list-box item", [](const MString& text) { return std::make_unique<MListBoxItem>(text); }},
    {"menu item",
     [](const MString& text) { return std::make_unique<MMenuItem>(MContentRef::FromText(text, 24), uint64_t(7)); }},
    {"tree item",
     [](const MString& text) { return std::make_unique<MTreeControlItem>(MContentRef::FromText(text, 24)); }},
    {"directory tree item",
     [](const MString& text) { return std::make_unique<MDirectoryTreeDynamic>(text, false, false); }},
    {"font descriptor", [](const MString& text) { return std::make_unique<NamedFace>(text); }},
};

// A named array gives one fixed address to compare with; two equal literals need not share theirs.
const char kStaticName[] = "Chorus";

TEST(GetNameStringTest, AStaticTextComesBackReferringToTheSameCharacters) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::unique_ptr<MNameText> object = kind.make(MString(kStaticName));
    const MString name = GetNameString(*object);
    EXPECT_TRUE(name.IsStatic());
    // Compares addresses, not characters; the next line compares the text itself.
    EXPECT_EQ(name.GetStaticText(), kStaticName);
    EXPECT_EQ(name, MString("Chorus"));
  }
}

TEST(GetNameStringTest, ASharedTextComesBackSharingItsBlock) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const MString text = MString::CreateCopy("Flanger");
    const std::unique_ptr<MNameText> object = kind.make(text);
    // Counted after the object was made, so what the object holds is already included and the
    // returned name alone accounts for the rise by one. A copied text would leave the count
    // unchanged.
    const int32_t held = text.GetRefCount();
    const MString name = GetNameString(*object);
    EXPECT_EQ(name.GetWideText(), text.GetWideText());
    EXPECT_EQ(text.GetRefCount(), held + 1);
  }
}

}  // namespace
}  // namespace vellisant::test
