// The control help of the F1 window and the documentation generator, and the
// id paths that name the generator's pictures.

#include "controls/core/MControl.h"
#include "foundation/MTranslationTable.h"
#include "streams/xml/MXMLItem.h"

#include <vector>

void MControl::CollectHelpItems(MXMLItem& item) {
  if (!help.IsEmpty()) item.SetAttribute(MString("info"), help);
}

// The name and description become attributes of the item itself, while the lines, translated one
// at a time, each become the value of a child item, in the order given.
void MControl::AddKindHelp(MXMLItem& help, const char* name, const char* description,
                           std::span<const char* const> lines) {
  help.SetAttribute(MString("controlname"), TranslateText(MString(name)));
  help.SetAttribute(MString("control"), TranslateText(MString(description)));
  for (const char* line : lines) (new MXMLItem(&help, MString("controlitem")))->value = TranslateText(MString(line));
}

// Each control adds its items before its flag is looked at, so the control that ends the walk is
// still included. A parent contributes only while every control below it on the path has
// useparenthelp set.
void MControl::CollectHelpWithParents(MXMLItem& help) {
  for (MControl* control = this;; control = control->GetParent()) {
    control->CollectHelpItems(help);
    if (!control->flags.useparenthelp || control->root == control || control->parent == nullptr) return;
  }
}

// Ids are gathered from the control upward and joined in reverse, so the path reads from the
// outermost ancestor down. Controls without an id leave no gap; a null control gives an empty
// path.
MString MControl::GetIDPath(const MControl* control, int32_t maxCharacters) {
  std::vector<MString> ids;
  for (const MControl* each = control; each != nullptr; each = each->GetParent()) {
    if (each->id.IsEmpty()) continue;
    const int32_t length = each->id.GetLength();
    // A negative limit means none. A long id keeps its tail: with a limit of 4, a 10-character id
    // is cut to the 4 characters from position 6.
    ids.push_back(maxCharacters >= 0 && length > maxCharacters ? each->id.Mid(length - maxCharacters, maxCharacters)
                                                               : each->id);
  }
  MString path;
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    if (it != ids.rbegin()) path.Append("_");
    path.Append(*it);
  }
  return path;
}
