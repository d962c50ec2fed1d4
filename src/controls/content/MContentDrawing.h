#pragma once
// The parts of a content (values/MContentRef.h) that need a
// drawer: the owner of its rich-text document, the text measures its
// sizing uses, and (defined beside them) MContentData's measuring, drawing
// and XML reading.
//
// Threads: the GUI thread, as the drawer that is given.

#include "graphics/MTextLayout.h"
#include "values/MContentRef.h"

#include <cstdint>

// Owns the document of an STML content.
class MSTMLContentDocument : public MContentDocument {
 public:
  // Takes the document over.
  explicit MSTMLContentDocument(MSTML* document) noexcept : document_(document) {}
  ~MSTMLContentDocument() override;
  MSTMLContentDocument(const MSTMLContentDocument&) = delete;
  MSTMLContentDocument& operator=(const MSTMLContentDocument&) = delete;

  MContentDocument* Clone() const override;
  MSTML* GetDocument() override { return document_; }

 private:
  MSTML* document_;
};

// The content as it fits a width: a plain single-line text wider than it
// keeps as much of its start as fits with an ellipsis after it ("Band 2 -
// Main par…"); anything else, and what fits, comes back as it is.
MContentRef FitTextToWidth(const MContentRef& content, MDrawer& drawer, int32_t width);

// The narrowest width the text breaks to: its widest word, or with the
// single-line flag (16) its whole line.
int32_t GetTextMinimalWidth(const MTextSource& source, uint8_t textFlags);
// The narrowest width at which the wrapped text is no higher than the
// height: halving between the widest word and the unwrapped width.
int32_t GetTextWidthForHeight(const MTextSource& source, int32_t height, uint8_t textFlags);
