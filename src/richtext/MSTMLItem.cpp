#include "richtext/MSTMLItem.h"

MSTMLItem* MSTMLItem::Clone() const { return nullptr; }
int32_t MSTMLItem::Layout(MSTMLContext&, MVector2DT<int32_t>) { return 0; }
int32_t MSTMLItem::MeasureHeight(MSTMLContext&, int32_t, int32_t& usedWidth) {
  usedWidth = 0;
  return 0;
}
int32_t MSTMLItem::GetMinWidth(MSTMLContext&) { return 0; }
int32_t MSTMLItem::GetLineHeight(MSTMLContext&) { return 0; }
void MSTMLItem::Draw(MSTMLContext&, const MRect&, bool) {}
bool MSTMLItem::IsWrapping() const { return false; }

MSTMLContainer::MSTMLContainer(const MSTMLContainer& other) : MSTMLItem(other) {
  for (const MSTMLItem* child : other.children) {
    if (MSTMLItem* copy = child != nullptr ? child->Clone() : nullptr) children.Add(copy);
  }
}

MSTMLItem* MSTMLContainer::Clone() const { return new MSTMLContainer(*this); }

bool MSTMLContainer::IsWrapping() const {
  for (const MSTMLItem* child : children) {
    if (child->IsWrapping()) return true;
  }
  return false;
}

MSTMLRun::MSTMLRun(const MSTMLRun& other)
    : text(other.text), font(other.font), color(other.color), alpha(other.alpha), highlight(other.highlight) {
  if (other.object != nullptr) object = static_cast<MSTMLObject*>(other.object->Clone());
}

MSTMLRun::~MSTMLRun() { delete object; }

MSTMLItem* MSTMLParagraph::Clone() const { return new MSTMLParagraph(*this); }
bool MSTMLParagraph::IsWrapping() const { return (flags & kSingleLine) == 0; }

MSTMLTableCell::MSTMLTableCell() { width.kind = MSTMLSize::kPercent; }
MSTMLItem* MSTMLTableCell::Clone() const { return new MSTMLTableCell(*this); }

MSTMLTableRow::MSTMLTableRow(const MSTMLTableRow& other) = default;
MSTMLItem* MSTMLTableRow::Clone() const { return new MSTMLTableRow(*this); }

MVector2DT<int32_t> MSTMLObject::GetSize(MSTMLContext&) { return {0, 0}; }

// The objects are painted by the layout code; until then they draw nothing.
MSTMLLine::MSTMLLine() { width = {MSTMLSize::kPercent, 100, 0}; }
MSTMLItem* MSTMLLine::Clone() const { return new MSTMLLine(*this); }
void MSTMLLine::DrawContent(MSTMLContext&, const MRect&, bool) {}

MSTMLItem* MSTMLRectangle::Clone() const { return new MSTMLRectangle(*this); }
void MSTMLRectangle::DrawContent(MSTMLContext&, const MRect&, bool) {}

MSTMLItem* MSTMLIndicator::Clone() const { return new MSTMLIndicator(*this); }
void MSTMLIndicator::DrawContent(MSTMLContext&, const MRect&, bool) {}

MSTMLItem* MSTMLImage::Clone() const { return new MSTMLImage(*this); }
void MSTMLImage::DrawContent(MSTMLContext&, const MRect&, bool) {}
