/*
 * Builds menu items and nested submenus from XML by recursion. The loader adds one item per "item"
 * child; where that child holds items itself, a new menu loads from the same child and becomes the
 * item's owned submenu.
 */
#include "lists/MMenu.h"

#include "foundation/MEnumNameHash.h"
#include "foundation/Sorting.h"
#include "streams/xml/MXMLItem.h"
#include "values/MContentRef.h"

namespace {

bool IsItem(MXMLItem& element) { return CompareNames(element.GetName(), MString("item")) == 0; }

bool HasItemChildren(MXMLItem& element) {
  for (int32_t i = 0; i < element.GetSubItemCount(); ++i)
    if (IsItem(*element.GetSubItemAt(i))) return true;
  return false;
}

}  // namespace

MControl* AsControl(MMenu* menu) noexcept { return menu; }

// Digits gather in an unsigned value, so a number that is too long wraps around. "-12x" gives -12
// and "x5" gives 0.
int64_t ReadMenuItemValue(const MString& text) noexcept {
  const int32_t length = text.GetLength();
  int32_t i = 0;
  const bool negative = length > 0 && text[0] == u'-';
  if (negative) ++i;
  uint64_t value = 0;
  for (; i < length && text[i] >= u'0' && text[i] <= u'9'; ++i) value = value * 10 + uint64_t(text[i] - u'0');
  return negative ? -int64_t(value) : int64_t(value);
}

void MMenu::LoadFromXML(MXMLItem& element) {
  MMenuT::LoadFromXML(element);
  for (int32_t i = 0; i < element.GetSubItemCount(); ++i) {
    MXMLItem& child = *element.GetSubItemAt(i);
    if (!IsItem(child)) continue;
    const MString text = child.GetAttributeOrDefault(MString("text"), MString());
    // An unknown name reads as the first icon, as the name table answers.
    const int32_t icon =
        child.HasAttribute(MString("icon")) ? int32_t(MEnumNames<MStdIcon>::ParseName(child.GetAttribute())) : -1;
    const int64_t value = ReadMenuItemValue(child.GetAttributeOrDefault(MString("id"), MString("0")));
    auto* item = new MMenuItem(text, icon, uint64_t(value));
    AddItem(item);
    if (!HasItemChildren(child)) continue;
    auto* submenu = new MMenu(nullptr, MString());
    submenu->LoadFromXML(child);
    // The item may already own a submenu, which has to go before the pointer to it is overwritten.
    if (item->ownsSubmenu) delete item->submenu;
    item->submenu = submenu;
    item->ownsSubmenu = true;
  }
}
