/*
 * Builds menu items whose content is one STML table row. The caption constructors hand the row's
 * opening, caption and closing to ParseRow, which answers a new document, and TakeDocument puts
 * that into the item's content. The constructor from a ready-made content skips both. A menu that
 * chooses the item calls Activate for the value to report.
 */
#include "lists/MMenuItem.h"

#include "foundation/MEnumNameHash.h"
#include "foundation/MException.h"
#include "lists/MMenu.h"
#include "richtext/MSTML.h"
#include "values/MContentRef.h"

namespace {

const char* const kRowStart =
    "<tr padding=0 cellspaces=0 height=100%><td valign=center width=MaxStdIconSizeX "
    "fillalpha=50 padding=3>";

MString IconCell(int32_t icon) {
  // Only a negative number leaves the cell empty; 0 still makes an image tag.
  if (icon < 0) return MString();
  return MString("<img icon=") + MEnumNames<MStdIcon>::GetName(MStdIcon(icon)) +
         MString(" align=center valign=center>");
}

// The row up to and including the opening of the caption cell; the caption
// and the closing tags follow.
// `plain`: what is shown as written when the mark-up does not parse.
MSTML* ParseRow(const MString& opening, const MString& caption, const MString& closing, bool plainCaption,
                const MString& plain) {
  if (!plainCaption) {
    auto* document = new MSTML;
    try {
      document->SetText(opening + caption + closing);
      return document;
    } catch (const MException&) {
      // The plain path below starts again from a new document, so nothing of the failed parse is
      // shown.
      delete document;
    }
  }
  // The cell stays open so that the caption lands in it as character data.
  auto* document = new MSTML;
  document->SetText(opening);
  document->AppendPlainText(plain);
  return document;
}

void TakeDocument(MContentRef& content, MSTML* document) {
  MContentData& data = content.GetWritableData();
  data.SetSTMLObject(document);
  data.SetBorder({0, 0});
}

}  // namespace

MMenuItem::MMenuItem(const MContentRef& content_, uint64_t value_) : value(value_), content(content_) {
  flags = kEnabled | kHasCheckBox;
}

MMenuItem::MMenuItem(const MString& caption, int32_t icon, uint64_t value_, bool plainCaption) : value(value_) {
  flags = kEnabled | kHasCheckBox;
  TakeDocument(content, ParseRow(MString(kRowStart) + IconCell(icon) + MString("</td><td valign=center>"), caption,
                                 MString("</td></tr>"), plainCaption, caption));
}

MMenuItem::MMenuItem(const MString& caption, const MString& description, int32_t icon, uint64_t value_)
    : value(value_) {
  flags = kEnabled | kHasCheckBox;
  const MString opening = MString(kRowStart) + IconCell(icon) + MString("</td><td valign=center autosize=1><p><b>");
  // With caption "Open" and description "Read a file" the fallback reads "Open Read a file"; the
  // tags between them would show as characters there.
  TakeDocument(content, ParseRow(opening, caption + MString("</b><p>") + description, MString("</td></tr>"), false,
                                 caption + MString(" ") + description));
}

MMenuItem::MMenuItem(const MString& caption, MBitmap* image, uint64_t value_, bool plainCaption) : value(value_) {
  flags = kEnabled | kHasCheckBox;
  MSTML* document =
      ParseRow(MString(kRowStart) + MString("<img number=0 align=center valign=center></td><td valign=center>"),
               caption, MString("</td></tr>"), plainCaption, caption);
  // The 0 must match number=0 in the opening, which both paths of ParseRow use, so a plain caption
  // keeps its image.
  document->AddImage(0, MSTMLImageEntry::kObject, image);
  TakeDocument(content, document);
}

MMenuItem::~MMenuItem() {
  if (ownsSubmenu) delete submenu;
  submenu = nullptr;
}

MContentRef MMenuItem::GetContent(bool) const { return content; }

MString MMenuItem::GetNameText() const {
  if (content.IsNull()) return MString();
  return content.GetData().GetText(content);
}

uint64_t MMenuItem::Activate() {
  // An item of value kNoValue still posts the event, though MMenuT::ShowModal then answers
  // kCancelled.
  if (clickEvent.HasHandlers()) clickEvent.Post(MOnNotifyParams{nullptr, this});
  return value;
}
