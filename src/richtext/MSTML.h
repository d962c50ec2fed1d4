#pragma once
// A parsed rich text: the top container of a tree of MSTMLItems, the
// callback object of the mark-up tokenizer that builds that tree, and a
// small table of images the text shows by number.
//
// SetText parses and appends; the parser keeps its state (style stacks, the
// current container and paragraph, open rows, tag sets) between callbacks.
// A document never reads a file or the network: an image is a registered
// bitmap or a standard icon or bitmap of the style.
//
// Threads: the owner's thread, one operation at a time; no lock.

#include "foundation/MList.h"
#include "foundation/MString.h"
#include "richtext/MAttributeSet.h"
#include "richtext/MSTMLItem.h"
#include "streams/xml/MMLParser.h"

#include <cstdint>

class MBitmap;
class MDrawer;

// One entry of the image table.
struct MSTMLImageEntry {
  static constexpr uint32_t kFree = 0xFFFFFFFFu;
  static constexpr int32_t kObject = 0;  // a bitmap the caller owns
  static constexpr int32_t kStdIcon = 1;
  static constexpr int32_t kStdBitmap = 2;

  uint32_t number = kFree;
  int32_t kind = kObject;
  MBitmap* image = nullptr;  // kind 0
  int32_t standard = 0;      // kinds 1 and 2
};

class MSTML : public MSTMLContainer, public MMLParser<MAttribute, MXMLAttributeList> {
 public:
  static constexpr int32_t kImageCount = 64;
  // Input beyond these is cut: help pages are a few kilobytes.
  static constexpr int32_t kMaxTextLength = 1 << 20;
  static constexpr int32_t kMaxBlocks = 65536;
  // Replays of tag sets nest at most this deep; deeper ones are ignored.
  static constexpr int32_t kMaxReplayDepth = 16;
  // Rows (list items are rows too) open in cells of rows nest at most this
  // deep; a deeper row is ignored. Laying them out recurses, and a row
  // measures its auto-size cells twice, so the work doubles with each level
  // of them: far deeper than any page of the system's own nests.
  static constexpr int32_t kMaxRowDepth = 8;
  // Replayed tags per text, so that sets naming each other several times
  // cannot multiply without end below the depth bound: far more than any
  // page replays, few enough that a short hostile text parses at once.
  static constexpr int32_t kMaxReplayedTags = 1 << 16;
  // Standard image numbers the mark-up names ("controlname" is icon 53;
  // "arrow", "wait" and "cross" are bitmaps 5 to 7).
  static constexpr int32_t kStdIconCount = 54;
  static constexpr int32_t kStdBitmapCount = 8;

  MSTML();
  // Copies the blocks (cloned), the image table (images shared) and the
  // single-line default; the parser state starts empty.
  MSTML(const MSTML& other);
  MSTML& operator=(const MSTML&) = delete;
  ~MSTML() override;

  // Resets the parser state and parses the text, appending its blocks after
  // those the document has. A tokenizer error (MException) passes to the
  // caller; the blocks built before it stay.
  void SetText(const MString& text);
  // Adds text to the current paragraph as character data, never read as
  // mark-up: for names that come from the disk or the user.
  void AppendPlainText(const MString& text);
  // Resets the parser state; blocks and the open-row stack stay.
  void Clear();

  // Stores an image under a number in the first free entry; false (nothing
  // stored) when all entries are in use or the number is the free mark.
  bool AddImage(uint32_t number, int32_t kind, MBitmap* image, int32_t standard = 0);
  // The registered image, the drawer's standard icon or bitmap, or null.
  MBitmap* FindImage(uint32_t number, const MDrawer* drawer) const;
  const MSTMLImageEntry& GetImageEntry(int32_t index) const { return images_[index]; }

  // The narrowest width at which the blocks need no more than the height
  // (font -1 counts as 0): bisection between the widest unbreakable part
  // and the unwrapped width.
  int32_t ComputeWidthForHeight(MDrawer& drawer, int32_t height, int32_t font);
  // The blocks' heights at the width, summed (font -1 counts as 0); the
  // widest width a block uses goes to widest when given.
  int32_t ComputeHeightForWidth(MDrawer& drawer, int32_t width, int32_t* widest, int32_t font);
  // The sum of the blocks' line heights: the height a control sizes the
  // document with.
  int32_t GetNaturalHeight(MDrawer& drawer, int32_t font);
  // The largest of the blocks' minimum widths.
  int32_t GetMinimalWidth(MDrawer& drawer, int32_t font);
  // Lays the document out for the rectangle and draws it there: the text
  // in the font given (-1 counts as 0) and in the colour given when its
  // alpha is not 0, otherwise in the drawer's text colour.
  void DrawInto(MDrawer& drawer, const MRect& rect, int32_t font, MColor color);

  void SetSingleLineDefault(bool on) { singleLineDefault_ = on ? 1 : 0; }
  bool GetSingleLineDefault() const { return singleLineDefault_ != 0; }

  // Parser state, for inspection.
  MSTMLContainer* GetCurrentContainer() const { return container_; }
  MSTMLParagraph* GetCurrentParagraph() const { return paragraph_; }
  int32_t GetOpenRowCount() const { return rows_.GetCount(); }
  const MAttributeSetGroupList& GetTagSets() const { return tagSets_; }

 protected:
  bool Element(const MString& name, MXMLAttributeList& attributes, bool closing) override;
  bool Text(const MString& text) override;

 private:
  void HandleElement(const MString& name, const MXMLAttributeList& attributes, bool closing);
  void Replay(const MString& name, bool closing);
  bool CountBlock();

  void SetFontStyle(int32_t font, bool closing);
  void SetColor(int32_t color, bool closing);
  void SetAlpha(const MXMLAttributeList& attributes, bool closing);
  void SetHighlight(bool closing);
  void SetAlignment(int32_t alignment, bool change, const MXMLAttributeList& attributes, bool closing);
  void OnTableRow(const MXMLAttributeList& attributes, bool closing);
  void OnTableCell(const MXMLAttributeList& attributes, bool closing);
  void OnListItem(const MXMLAttributeList& attributes, bool closing);
  void OnImage(const MXMLAttributeList& attributes, bool closing);
  void OnObject(MSTMLObject* object, const MXMLAttributeList& attributes, bool endsParagraph);
  void CloseRow();

  void StartParagraph();
  void UpdateRun();
  void ApplyStyle(MSTMLRun& run) const;
  void InsertObject(MSTMLObject* object);
  MSTMLTableRow* NewRow();

  MSTMLImageEntry images_[kImageCount];
  MList<int32_t, 2> fonts_;
  MList<int32_t, 2> colors_;
  MList<uint8_t, 2> alphas_;
  int32_t highlight_ = 0;
  MSTMLContainer* container_ = nullptr;
  MSTMLParagraph* paragraph_ = nullptr;
  MList<MSTMLTableRow*, 2> rows_;
  uint8_t alignment_ = 0;
  uint8_t singleLineDefault_ = 0;
  MAttributeSetGroupList tagSets_;
  MAttributeSet* recording_ = nullptr;
  int32_t replayDepth_ = 0;
  int32_t replayedTags_ = 0;
  int32_t blocks_ = 0;  // blocks the parser created in this document
};
