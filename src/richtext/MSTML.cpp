/*
 * Builds a tree of blocks from rich-text mark-up, then measures and draws it. The parser delivers
 * tags to Element and text to Text; HandleElement sends each tag to a handler that changes the
 * style stacks, opens a paragraph, row or cell, or adds an object. The handlers share a position:
 * container_ takes the next block and is null between a row and its cell, paragraph_ takes the
 * next text, and rows_ holds the open rows. Recorded tag sets are fed back through HandleElement.
 * Measuring walks the top-level blocks, and drawing needs a layout first.
 */
#include "richtext/MSTML.h"

#include "graphics/MDrawer.h"
#include "graphics/base/MStyle.h"
#include "richtext/MSTMLLineLayout.h"
#include "richtext/MSTMLValues.h"
#include "values/MContentRef.h"

#include <algorithm>
#include <climits>

using namespace MSTMLValues;

namespace {

bool Is(const MString& name, const char* tag) {
  return MString::CompareRange(name, 0, MString(tag), 0, MString::kWholeLength) == 0;
}

// ValueOf returns a reference, so a missing attribute needs an object that outlives the call.
const MString kEmpty;

const MString& ValueOf(const MXMLAttributeList& attributes, const char* name) {
  const MString* value = FindAttribute(attributes, name);
  return value != nullptr ? *value : kEmpty;
}

// Tells a missing attribute from one that is present but empty, which ValueOf cannot.
bool Has(const MXMLAttributeList& attributes, const char* name) { return FindAttribute(attributes, name) != nullptr; }

// The background attributes shared by paragraphs and cells.
void ReadFill(MSTMLItem& item, const MXMLAttributeList& attributes) {
  // As in the other readers here, an absent attribute leaves the field alone, so the item's own
  // default stays in force.
  if (const MString* fill = FindAttribute(attributes, "fill")) item.fillColor = ReadColor(*fill);
  if (const MString* alpha = FindAttribute(attributes, "fillalpha")) item.fillAlpha = uint8_t(ReadHexadecimal(*alpha));
  if (const MString* invert = FindAttribute(attributes, "invert")) item.invert = ReadDecimal(*invert) != 0 ? 1 : 0;
}

void ReadObjectBox(MSTMLObject& object, const MXMLAttributeList& attributes) {
  if (const MString* width = FindAttribute(attributes, "width")) object.width = ReadSize(*width);
  if (const MString* height = FindAttribute(attributes, "height")) object.height = ReadSize(*height);
  if (const MString* align = FindAttribute(attributes, "align"))
    object.horizontalPlacement = ParseHorizontalPlacement(*align);
  if (const MString* valign = FindAttribute(attributes, "valign"))
    object.verticalPlacement = ParseVerticalPlacement(*valign);
}

void ReadDouble(const MXMLAttributeList& attributes, const char* name, double& field) {
  if (const MString* value = FindAttribute(attributes, name)) field = MString::ToDouble(*value);
}

void ReadColorField(const MXMLAttributeList& attributes, const char* name, MColor& field) {
  if (const MString* value = FindAttribute(attributes, name)) field = ReadColor(*value);
}

void ReadInt(const MXMLAttributeList& attributes, const char* name, int32_t& field) {
  if (const MString* value = FindAttribute(attributes, name)) field = int32_t(ReadDecimal(*value));
}

void ReadU16(const MXMLAttributeList& attributes, const char* name, uint16_t& field) {
  if (const MString* value = FindAttribute(attributes, name)) field = uint16_t(ReadDecimal(*value));
}

void ReadHexByte(const MXMLAttributeList& attributes, const char* name, uint8_t& field) {
  if (const MString* value = FindAttribute(attributes, name)) field = uint8_t(ReadHexadecimal(*value));
}

}  // namespace

// The stacks always hold their base entries, so that plain text appended
// before any parse finds a style.
MSTML::MSTML() {
  // Clear leaves alignment_ at 3, the index of "justify", for parsed text. The constructors then
  // set 0, "left", which is what plain text appended without a parse gets.
  Clear();
  alignment_ = 0;
}

MSTML::MSTML(const MSTML& other) : MSTMLContainer(other), MMLParser(), singleLineDefault_(other.singleLineDefault_) {
  for (int32_t i = 0; i < kImageCount; ++i) images_[i] = other.images_[i];
  blocks_ = other.blocks_;
  // The position pointers and style stacks are set up afresh rather than copied: container_ must
  // point to this object, not to the one copied from.
  Clear();
  alignment_ = 0;
}

MSTML::~MSTML() = default;

void MSTML::Clear() {
  fonts_.Clear();
  // The base entries of the three stacks. The closing tags stop at a count of one, so reading the
  // last entry in ApplyStyle is valid at any time.
  fonts_.Add(-1);
  colors_.Clear();
  colors_.Add(-1);
  alphas_.Clear();
  alphas_.Add(255);
  highlight_ = 0;
  container_ = this;
  paragraph_ = nullptr;
  alignment_ = 3;
  tagSets_.Clear();
  // recording_ points into tagSets_, which was just emptied, so it has to be reset along with it.
  recording_ = nullptr;
  replayDepth_ = 0;
  replayedTags_ = 0;
}

// The length limit is applied before ampersands are replaced, so an inserted reference cannot be
// cut in half. A source of "&lt;" is passed on as "&amp;lt;" and shows as the four characters
// "&lt;".
void MSTML::SetText(const MString& text) {
  Clear();
  // Help texts are a few kilobytes; anything past the limit is dropped.
  MString source = text.GetLength() > kMaxTextLength ? text.Mid(0, kMaxTextLength) : text;
  // The shared tokenizer decodes character references; the mark-up has none,
  // so every ampersand is handed over as the reference that decodes to it.
  if (source.Find(u'&') >= 0) source.ReplaceChar(u'&', MString("&amp;"));
  MMLParserInput input(source);
  Parse(input);
}

// Bypasses the tokenizer, so a "<" in the text is shown as a character. The text joins the current
// paragraph or starts one.
void MSTML::AppendPlainText(const MString& text) { Text(text); }

// Takes the first free slot and returns false when the table is full or the number is the mark of
// a free slot. The slot need not match the hash in FindImage, which goes on through the whole
// table if necessary.
bool MSTML::AddImage(uint32_t number, int32_t kind, MBitmap* image, int32_t standard) {
  if (number == MSTMLImageEntry::kFree) return false;
  for (MSTMLImageEntry& entry : images_) {
    if (entry.number != MSTMLImageEntry::kFree) continue;
    entry.number = number;
    entry.kind = kind;
    // A bitmap pointer is kept for kObject alone; the standard kinds are resolved through the
    // drawer at lookup.
    entry.image = kind == MSTMLImageEntry::kObject ? image : nullptr;
    entry.standard = standard;
    return true;
  }
  return false;
}

MBitmap* MSTML::FindImage(uint32_t number, const MDrawer* drawer) const {
  if (number == MSTMLImageEntry::kFree) return nullptr;
  // Folds the four bytes together to choose the first slot: 0x0102 gives 0x0102 ^ 0x01 = 0x0103,
  // of which the mask keeps the low bits. The mask needs kImageCount to be a power of two, or the
  // loop below would miss slots.
  const uint32_t start = (number ^ number >> 8 ^ number >> 16 ^ number >> 24) & (kImageCount - 1);
  for (uint32_t i = 0; i < uint32_t(kImageCount); ++i) {
    const MSTMLImageEntry& entry = images_[(start + i) & (kImageCount - 1)];
    // A free slot does not end the search, because AddImage fills slots in order and not by hash.
    if (entry.number != number) continue;
    switch (entry.kind) {
      case MSTMLImageEntry::kObject:
        return entry.image;
      // Only numbers the mark-up can name reach the style's tables.
      case MSTMLImageEntry::kStdIcon:
        return drawer != nullptr && entry.standard >= 0 && entry.standard < kStdIconCount
                   ? drawer->GetIcon(static_cast<MStdIcon>(entry.standard))
                   : nullptr;
      case MSTMLImageEntry::kStdBitmap:
        return drawer != nullptr && entry.standard >= 0 && entry.standard < kStdBitmapCount
                   ? drawer->GetBitmap(static_cast<MStdBitmap>(entry.standard))
                   : nullptr;
      default:
        return nullptr;
    }
  }
  return nullptr;
}

// The parser refuses new blocks past the limit and stops.
bool MSTML::CountBlock() {
  if (blocks_ >= kMaxBlocks) return false;
  ++blocks_;
  return true;
}

bool MSTML::Element(const MString& name, MXMLAttributeList& attributes, bool closing) {
  HandleElement(name, attributes, closing);
  return blocks_ >= kMaxBlocks;
}

bool MSTML::Text(const MString& text) {
  // Between a row and its cell, or between two cells, there is no place for text and it is
  // dropped.
  if (container_ == nullptr) return false;
  if (paragraph_ == nullptr) {
    StartParagraph();
    if (paragraph_ == nullptr) return false;
  }
  MSTMLRun* last = paragraph_->runs.GetAt(paragraph_->runs.GetCount() - 1);
  // Blanks and control characters are skipped at the start of a paragraph: "  Hi" becomes "Hi".
  // Text made of blanks alone leaves the run empty, so the text after it is trimmed as well.
  if (paragraph_->runs.GetCount() == 1 && last->text.IsEmpty()) {
    int32_t skip = 0;
    while (skip < text.GetLength() && text[skip] <= 32) ++skip;
    last->text.Append(skip > 0 ? text.Mid(skip, text.GetLength() - skip) : text);
  } else {
    last->text.Append(text);
  }
  return false;
}

void MSTML::HandleElement(const MString& name, const MXMLAttributeList& attributes, bool closing) {
  // Tested before the recording branch, as otherwise the closing tag would be recorded too and the
  // recording would not end.
  if (Is(name, "tagset")) {
    if (closing) {
      recording_ = nullptr;
    } else {
      const MString* setName = FindAttribute(attributes, "name");
      auto* set = new MAttributeSet(setName != nullptr ? *setName : MString());
      tagSets_.Add(set);
      // tagSets_ holds the set; recording_ merely points to it until the closing tag.
      recording_ = set;
    }
    return;
  }
  // While a set is being recorded its tags have no effect on the document; they are copied for
  // Replay.
  if (recording_ != nullptr) {
    auto* tag = new MRecordedTag;
    tag->name = name;
    tag->attributes = attributes;
    tag->closing = closing;
    recording_->tags.Add(tag);
    return;
  }

  // The two arrays are parallel, so an entry added to one needs its partner in the other and a new
  // loop bound: "l1" at index 3 gives font 4, "normal" gives 0.
  static const char* const kFontTags[] = {"b", "i", "s", "l1", "l2", "l3", "l4", "normal"};
  static const int32_t kFonts[] = {1, 2, 3, 4, 5, 6, 7, 0};
  for (int32_t i = 0; i < 8; ++i) {
    if (Is(name, kFontTags[i])) return SetFontStyle(kFonts[i], closing);
  }
  static const char* const kColorTags[] = {"cd", "cred", "cgreen", "cblue", "clight", "cdark"};
  static const int32_t kColors[] = {0, 5, 6, 7, 3, 4};
  for (int32_t i = 0; i < 6; ++i) {
    if (Is(name, kColorTags[i])) return SetColor(kColors[i], closing);
  }
  if (Is(name, "ci")) return SetHighlight(closing);
  if (Is(name, "alpha")) return SetAlpha(attributes, closing);
  // The index is the alignment value itself: left 0, center 1, right 2, justify 3. Reordering the
  // names would change what paragraphs store.
  static const char* const kAlignTags[] = {"left", "center", "right", "justify"};
  for (int32_t i = 0; i < 4; ++i) {
    if (Is(name, kAlignTags[i])) return SetAlignment(i, true, attributes, closing);
  }
  // Opens a paragraph with the alignment of the last alignment tag, which stays in force after
  // that tag is closed.
  if (Is(name, "p")) return SetAlignment(alignment_, false, attributes, closing);
  if (Is(name, "tr")) return OnTableRow(attributes, closing);
  if (Is(name, "td")) return OnTableCell(attributes, closing);
  if (Is(name, "img")) return OnImage(attributes, closing);
  if (Is(name, "hline")) {
    if (!closing) {
      auto* line = new MSTMLLine;
      // A line ends the paragraph, so text after it starts a new one below.
      OnObject(line, attributes, true);
    }
    return;
  }
  if (Is(name, "rectangle")) {
    if (!closing) OnObject(new MSTMLRectangle, attributes, false);
    return;
  }
  if (Is(name, "indicator")) {
    if (!closing) OnObject(new MSTMLIndicator, attributes, false);
    return;
  }
  if (Is(name, "li")) return OnListItem(attributes, closing);
  // Reached by names that are not built in, so a set named like a built-in tag is not replayed. A
  // name without a set does nothing.
  Replay(name, closing);
}

void MSTML::Replay(const MString& name, bool closing) {
  // A set that names itself, directly or through others, would replay
  // without end; deeper replays are dropped.
  if (replayDepth_ >= kMaxReplayDepth) return;
  ++replayDepth_;
  // Index loops: a replayed tag may itself replay sets.
  for (int32_t s = 0; s < tagSets_.GetCount(); ++s) {
    // The search goes on after a match, so sets sharing a name are replayed one after the other in
    // the order they were defined.
    MAttributeSet* set = tagSets_.GetAt(s);
    if (MString::CompareRange(set->name, 0, name, 0, MString::kWholeLength) != 0) continue;
    const int32_t count = set->tags.GetCount();
    for (int32_t k = 0; k < count; ++k) {
      // Closing undoes the set backwards: for a recorded b and cred, the opening tag replays b,
      // cred and the closing tag closes cred, then b.
      const MRecordedTag* tag = set->tags.GetAt(closing ? count - 1 - k : k);
      // A recorded closing tag already took effect when the set was opened; replaying it again
      // would close a style twice.
      if (closing && tag->closing) continue;
      // The depth limit alone would not bound sets that replay several others at each level, so
      // the total number of replayed tags is limited too.
      if (replayedTags_ >= kMaxReplayedTags || blocks_ >= kMaxBlocks) break;
      ++replayedTags_;
      HandleElement(tag->name, tag->attributes, closing ? true : tag->closing);
    }
  }
  --replayDepth_;
}

// A closing tag takes off the top entry whatever its name: after b and i the stack is -1, 1, 2,
// and either closing tag leaves -1, 1. Surplus closing tags leave the base entry.
void MSTML::SetFontStyle(int32_t font, bool closing) {
  if (!closing) {
    fonts_.Add(font);
  } else if (fonts_.GetCount() > 1) {
    fonts_.RemoveAt(fonts_.GetCount() - 1);
  }
  if (container_ != nullptr) UpdateRun();
}

void MSTML::SetColor(int32_t color, bool closing) {
  if (!closing) {
    colors_.Add(color);
  } else if (colors_.GetCount() > 1) {
    colors_.RemoveAt(colors_.GetCount() - 1);
  }
  // Between cells the stack changes without a run to update; the next paragraph picks the style up
  // through ApplyStyle.
  if (container_ != nullptr) UpdateRun();
}

void MSTML::SetAlpha(const MXMLAttributeList& attributes, bool closing) {
  if (!closing) {
    const MString* value = FindAttribute(attributes, "value");
    // A tag without a value still adds an entry, so that its closing tag takes off its own and not
    // an outer one.
    alphas_.Add(value != nullptr ? uint8_t(ReadDecimal(*value)) : uint8_t(255));
  } else if (alphas_.GetCount() > 1) {
    alphas_.RemoveAt(alphas_.GetCount() - 1);
  }
  if (container_ != nullptr) UpdateRun();
}

void MSTML::SetHighlight(bool closing) {
  // A count is enough, as highlighting is either on or off: two nested opening tags need two
  // closing ones before ApplyStyle sees zero.
  highlight_ += closing ? -1 : 1;
  if (container_ != nullptr) UpdateRun();
}

void MSTML::SetAlignment(int32_t alignment, bool change, const MXMLAttributeList& attributes, bool closing) {
  if (closing) {
    // Closing merely ends the paragraph; the next text or style tag starts another.
    paragraph_ = nullptr;
    return;
  }
  // Stored before the container test, so an alignment tag between two cells still applies to later
  // paragraphs.
  if (change) alignment_ = uint8_t(alignment);
  if (container_ == nullptr) return;
  StartParagraph();
  if (paragraph_ == nullptr) return;
  // An explicit attribute overrides the default that StartParagraph has just applied, in both
  // directions.
  if (const MString* single = FindAttribute(attributes, "singleline")) {
    if (ReadDecimal(*single) != 0) {
      paragraph_->flags |= MSTMLParagraph::kSingleLine;
    } else {
      paragraph_->flags &= uint8_t(~MSTMLParagraph::kSingleLine);
    }
  }
  ReadFill(*paragraph_, attributes);
}

MSTMLTableRow* MSTML::NewRow() {
  // The depth is tested first, so a row refused for its depth uses up no block.
  if (rows_.GetCount() >= kMaxRowDepth || !CountBlock()) return nullptr;
  auto* row = new MSTMLTableRow;
  container_->children.Add(row);
  rows_.Add(row);
  return row;
}

void MSTML::OnTableRow(const MXMLAttributeList& attributes, bool closing) {
  if (closing) return CloseRow();
  if (container_ == nullptr) return;
  MSTMLTableRow* row = NewRow();
  if (row == nullptr) return;
  if (const MString* height = FindAttribute(attributes, "height")) row->height = ReadSize(*height);
  ReadU16(attributes, "padding", row->padding);
  ReadU16(attributes, "cellspaces", row->cellSpacing);
  ReadU16(attributes, "border", row->border);
  ReadHexByte(attributes, "borderalpha", row->borderAlpha);
  // No content is accepted until a cell opens; OnTableCell sets the container again.
  container_ = nullptr;
  paragraph_ = nullptr;
}

void MSTML::CloseRow() {
  if (rows_.IsEmpty()) return;
  rows_.RemoveAt(rows_.GetCount() - 1);
  // Content continues where the row was opened. With row B inside cell 1 of row A, closing B makes
  // cell 1 the container again; closing A then returns to the document.
  if (rows_.IsEmpty()) {
    container_ = this;
  } else {
    // The cell the row was opened in.
    MSTMLTableRow* top = rows_.GetAt(rows_.GetCount() - 1);
    container_ = top->children.IsEmpty()
                     ? nullptr
                     : static_cast<MSTMLContainer*>(top->children.GetAt(top->children.GetCount() - 1));
  }
  paragraph_ = nullptr;
}

void MSTML::OnTableCell(const MXMLAttributeList& attributes, bool closing) {
  // A cell tag outside of a row is ignored, whether it opens or closes.
  if (rows_.IsEmpty()) return;
  MSTMLTableRow* row = rows_.GetAt(rows_.GetCount() - 1);
  if (closing) {
    if (!row->children.IsEmpty()) {
      container_ = nullptr;
      paragraph_ = nullptr;
    }
    return;
  }
  if (!CountBlock()) return;
  auto* cell = new MSTMLTableCell;
  row->children.Add(cell);
  if (const MString* width = FindAttribute(attributes, "width")) cell->width = ReadSize(*width);
  if (const MString* autoSize = FindAttribute(attributes, "autosize")) cell->autoSize = uint8_t(ReadDecimal(*autoSize));
  if (const MString* valign = FindAttribute(attributes, "valign"))
    cell->verticalPlacement = ParseVerticalPlacement(*valign);
  ReadU16(attributes, "padding", cell->padding);
  ReadU16(attributes, "border", cell->border);
  ReadHexByte(attributes, "borderalpha", cell->borderAlpha);
  ReadFill(*cell, attributes);
  container_ = cell;
  paragraph_ = nullptr;
}

// An item is a row with two cells, an automatically sized one for the bullet and one for the text,
// so wrapped lines stay clear of the bullet. Its closing tag closes the row just as a table row's
// does.
void MSTML::OnListItem(const MXMLAttributeList& attributes, bool closing) {
  if (closing) return CloseRow();
  if (container_ == nullptr) return;
  const MString* sizeText = FindAttribute(attributes, "size");
  const int64_t size = sizeText != nullptr ? ReadDecimal(*sizeText) : 2;
  MSTMLTableRow* row = NewRow();
  if (row == nullptr || !CountBlock()) return;
  auto* bulletCell = new MSTMLTableCell;
  row->children.Add(bulletCell);
  bulletCell->autoSize = 1;
  bulletCell->verticalPlacement = 1;
  auto* bullet = new MSTMLImage;
  bullet->sourceKind = MSTMLImage::kStdIcon;
  // Without a size attribute the size is 2 and gives Bullet2; any number other than 1 and 2 gives
  // Bullet3.
  bullet->number = size == 1   ? int32_t(MStdIcon::Bullet1)
                   : size == 2 ? int32_t(MStdIcon::Bullet2)
                               : int32_t(MStdIcon::Bullet3);
  bulletCell->children.Add(bullet);
  if (!CountBlock()) return;
  auto* textCell = new MSTMLTableCell;
  row->children.Add(textCell);
  // What follows goes into the text cell until the item is closed.
  container_ = textCell;
  paragraph_ = nullptr;
}

void MSTML::OnImage(const MXMLAttributeList& attributes, bool closing) {
  if (closing || container_ == nullptr) return;
  auto* image = new MSTMLImage;
  InsertObject(image);
  ReadObjectBox(*image, attributes);
  // Of the source attributes the tokenizer keeps no written order across
  // names; each one read replaces the one before.
  for (const MAttribute* attribute : attributes) {
    const MString& key = attribute->name;
    const MString& value = attribute->value;
    if (Is(key, "number")) {
      image->sourceKind = MSTMLImage::kRegistered;
      image->number = int32_t(ReadDecimal(value));
    } else if (Is(key, "id")) {
      uint32_t packed = 0;
      // Packs up to four characters into one number, the first in the lowest byte: "AB" gives 0x41
      // | 0x42 << 8 = 0x4241, so id="AB" names the same image as number="16961".
      for (int32_t i = 0; i < value.GetLength() && i < 4; ++i) packed |= uint32_t(uint8_t(value[i])) << (8 * i);
      image->sourceKind = MSTMLImage::kRegistered;
      image->number = int32_t(packed);
    } else if (Is(key, "icon")) {
      image->sourceKind = MSTMLImage::kStdIcon;
      image->number = ParseStdIcon(value);
    } else if (Is(key, "bitmap")) {
      image->sourceKind = MSTMLImage::kStdBitmap;
      image->number = ParseStdBitmap(value);
    }
  }
}

// Takes ownership of the object: it becomes a block of its own in the container, or is deleted
// when there is no container or the block limit is reached.
void MSTML::OnObject(MSTMLObject* object, const MXMLAttributeList& attributes, bool endsParagraph) {
  if (container_ == nullptr || !CountBlock()) {
    delete object;
    return;
  }
  container_->children.Add(object);
  ReadObjectBox(*object, attributes);
  // The object's type decides which attributes are read; the size and placement above are common
  // to all.
  if (auto* line = dynamic_cast<MSTMLLine*>(object)) {
    ReadInt(attributes, "size", line->size);
    if (Has(attributes, "color")) line->color = ParseStdColor(ValueOf(attributes, "color"));
    ReadInt(attributes, "alpha", line->alpha);
    ReadInt(attributes, "hspace", line->horizontalSpace);
    ReadInt(attributes, "vspace", line->verticalSpace);
  } else if (auto* rectangle = dynamic_cast<MSTMLRectangle*>(object)) {
    ReadColorField(attributes, "color", rectangle->fillColor);
    ReadColorField(attributes, "bordercolor", rectangle->borderColor);
  } else if (auto* indicator = dynamic_cast<MSTMLIndicator*>(object)) {
    ReadDouble(attributes, "value", indicator->value);
    ReadDouble(attributes, "min", indicator->minimum);
    ReadDouble(attributes, "max", indicator->maximum);
    ReadDouble(attributes, "middle", indicator->middle);
    ReadColorField(attributes, "color", indicator->barColor);
    ReadColorField(attributes, "bordercolor", indicator->borderColor);
  }
  if (endsParagraph) paragraph_ = nullptr;
}

void MSTML::StartParagraph() {
  // Reset first, so that a refused paragraph leaves null, which the callers test for.
  paragraph_ = nullptr;
  if (container_ == nullptr || !CountBlock()) return;
  auto* paragraph = new MSTMLParagraph;
  paragraph->flags = uint8_t(alignment_ & MSTMLParagraph::kAlignmentMask);
  if (singleLineDefault_ != 0) paragraph->flags |= MSTMLParagraph::kSingleLine;
  container_->children.Add(paragraph);
  paragraph_ = paragraph;
  // Each paragraph starts with one run, even an empty one; Text and UpdateRun read the last run
  // without checking the count.
  auto* run = new MSTMLRun;
  ApplyStyle(*run);
  paragraph->runs.Add(run);
}

void MSTML::ApplyStyle(MSTMLRun& run) const {
  run.font = fonts_.GetAt(fonts_.GetCount() - 1);
  run.color = colors_.GetAt(colors_.GetCount() - 1);
  run.alpha = alphas_.GetAt(alphas_.GetCount() - 1);
  run.highlight = highlight_ > 0;
}

// Brings a change of style to the text that follows. Without a paragraph it starts one, so a style
// tag alone can create an empty paragraph.
void MSTML::UpdateRun() {
  if (paragraph_ == nullptr) StartParagraph();
  if (paragraph_ == nullptr) return;
  MSTMLRun* last = paragraph_->runs.GetAt(paragraph_->runs.GetCount() - 1);
  // A run with text keeps its style and a new run is added; an empty one is restyled in place, so
  // b directly followed by i leaves one run.
  if (last->text.GetLength() > 0) {
    last = new MSTMLRun;
    paragraph_->runs.Add(last);
  }
  ApplyStyle(*last);
}

void MSTML::InsertObject(MSTMLObject* object) {
  if (container_ == nullptr) {
    delete object;
    return;
  }
  UpdateRun();
  if (paragraph_ == nullptr) {
    delete object;
    return;
  }
  MSTMLRun* last = paragraph_->runs.GetAt(paragraph_->runs.GetCount() - 1);
  // The blank stands in for the object and makes the run non-empty, so the UpdateRun below opens a
  // fresh run and later text stays out of the object's.
  last->text = MString(" ");
  last->object = object;
  UpdateRun();
}

// Searches by halving for the narrowest width at which the blocks fit the height, which relies on
// the text not growing taller as it gets wider. If no tried width fits, the result is the width
// needed without wrapping.
int32_t MSTML::ComputeWidthForHeight(MDrawer& drawer, int32_t height, int32_t font) {
  MSTMLContext context{this, &drawer, font == -1 ? 0 : font, drawer.GetColor(MStdColor::Text)};
  int32_t lo = 0, hi = 0;
  for (MSTMLItem* block : children) {
    lo = std::max(lo, block->GetMinWidth(context));
    int32_t used = 0;
    // Measured with no width limit, used is the width the block takes when nothing has to wrap.
    block->MeasureHeight(context, INT32_MAX, used);
    hi = std::max(hi, used);
  }
  if (int64_t{hi} - lo < 2) return hi;
  // hi is the narrowest width found to fit so far, or the start value. From lo 10 and hi 14, 12
  // fits and becomes hi, 11 does not and becomes lo, and 12 is returned. The 64-bit sums keep
  // large widths from overflowing.
  while (int64_t{hi} - lo > 1) {
    const int32_t mid = int32_t((int64_t{hi} + lo) / 2);
    int64_t sum = 0;
    for (MSTMLItem* block : children) {
      int32_t used = 0;
      sum += block->MeasureHeight(context, mid, used);
    }
    if (sum <= height) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return hi;
}

void MSTML::DrawInto(MDrawer& drawer, const MRect& rect, int32_t font, MColor color) {
  MSTMLContext context{this, &drawer, font == -1 ? 0 : font,
                       color.alpha != 0 ? color : drawer.GetColor(MStdColor::Text)};
  // Drawing relies on the positions set here, so the layout is done anew for each call and its
  // rectangle.
  Layout(context, {MSTMLLayoutSupport::Clamp32(rect.Width()), MSTMLLayoutSupport::Clamp32(rect.Height())});
  MSTMLContainer::Draw(context, rect, false);
}

int32_t MSTML::ComputeHeightForWidth(MDrawer& drawer, int32_t width, int32_t* widest, int32_t font) {
  MSTMLContext context{this, &drawer, font == -1 ? 0 : font, drawer.GetColor(MStdColor::Text)};
  // Summed in 64 bits and clamped at the end, so many tall blocks cannot overflow the result.
  int64_t sum = 0;
  int32_t widestUsed = 0;
  for (MSTMLItem* block : children) {
    int32_t used = 0;
    sum += block->MeasureHeight(context, width, used);
    widestUsed = std::max(widestUsed, used);
  }
  // The widest block's used width is an optional result; null skips it.
  if (widest != nullptr) *widest = widestUsed;
  return MSTMLLayoutSupport::Clamp32(sum);
}

// Adds up one line height per block without any width, so wrapping plays no part, unlike in
// ComputeHeightForWidth.
int32_t MSTML::GetNaturalHeight(MDrawer& drawer, int32_t font) {
  MSTMLContext context{this, &drawer, font == -1 ? 0 : font, drawer.GetColor(MStdColor::Text)};
  int64_t sum = 0;
  for (MSTMLItem* block : children) sum += block->GetLineHeight(context);
  return MSTMLLayoutSupport::Clamp32(sum);
}

// Blocks lie below each other, so the widest minimum decides; a document without blocks gives 0.
int32_t MSTML::GetMinimalWidth(MDrawer& drawer, int32_t font) {
  MSTMLContext context{this, &drawer, font == -1 ? 0 : font, drawer.GetColor(MStdColor::Text)};
  int32_t widest = 0;
  for (MSTMLItem* block : children) widest = std::max(widest, block->GetMinWidth(context));
  return widest;
}
