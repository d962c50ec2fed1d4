/*
 * Turns a tree of rich text items into indented plain text. DumpSTML starts the walk at the
 * document's children, and DumpItem finds the concrete type by dynamic_cast, writes its line and
 * calls itself for what the item contains. The small helpers above it only format a value and
 * return a string. One output string is passed down the recursion and appended to, so the lines
 * come out in document order. What is printed are stored attributes, not the results of a layout.
 */
#include "richtext/MSTMLDump.h"

#include <cstdio>

namespace {

// Keeps a run on one output line: a line feed becomes the two characters \n, and whatever lies
// outside printable ASCII becomes a question mark. It works on UTF-16 units, so a surrogate pair
// gives two question marks.
std::string Narrow(const MString& text) {
  std::string out;
  for (int32_t i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    if (c == u'\n') {
      out += "\\n";
    } else {
      out.push_back(c >= 32 && c < 127 ? char(c) : '?');
    }
  }
  return out;
}

// Eight hex digits in the order red, green, blue, alpha: opaque red gives FF0000FF. With the
// terminator that is nine bytes of the sixteen.
std::string Color(const MColor& color) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02X%02X%02X%02X", color.red, color.green, color.blue, color.alpha);
  return buffer;
}

std::string Size(const MSTMLSize& size) {
  switch (size.kind) {
    case MSTMLSize::kPercent:
      return std::to_string(size.value) + "%";
    case MSTMLSize::kStyleSize:
      return "style" + std::to_string(size.styleSize);
    default:
      return std::to_string(size.value) + "px";
  }
}

// Each part begins with a space, so the result can be appended straight to an item's line. A value
// of zero counts as unset and prints nothing.
std::string Fill(const MSTMLItem& item) {
  std::string out;
  if (item.fillColor.alpha != 0) out += " fill=" + Color(item.fillColor);
  if (item.fillAlpha != 0) out += " fillalpha=" + std::to_string(item.fillAlpha);
  if (item.invert != 0) out += " invert";
  return out;
}

// Returns neither indent nor line end, because the same text is used inside a run's brackets and
// as a line of its own.
std::string Object(const MSTMLObject& object) {
  std::string out;
  if (auto* image = dynamic_cast<const MSTMLImage*>(&object)) {
    static const char* const kKinds[] = {"number", "icon", "bitmap"};
    // A kind outside 0 to 2 is shown as "number", which keeps the index within the table.
    const int32_t kind = image->sourceKind >= 0 && image->sourceKind <= 2 ? image->sourceKind : 0;
    out = "img " + std::string(kKinds[kind]) + "=" + std::to_string(image->number);
  } else if (auto* line = dynamic_cast<const MSTMLLine*>(&object)) {
    out = "hline size=" + std::to_string(line->size) + " color=" + std::to_string(line->color) +
          " alpha=" + std::to_string(line->alpha) + " hspace=" + std::to_string(line->horizontalSpace) +
          " vspace=" + std::to_string(line->verticalSpace);
  } else if (auto* rectangle = dynamic_cast<const MSTMLRectangle*>(&object)) {
    out = "rectangle color=" + Color(rectangle->fillColor) + " border=" + Color(rectangle->borderColor);
  } else if (auto* indicator = dynamic_cast<const MSTMLIndicator*>(&object)) {
    // Each %g takes at most 13 characters, as in -1.79769e+308, so four of them and the labels
    // fit.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, " value=%g min=%g max=%g middle=%g", indicator->value, indicator->minimum,
                  indicator->maximum, indicator->middle);
    out = "indicator color=" + Color(indicator->barColor) + " border=" + Color(indicator->borderColor) + buffer;
  } else {
    out = "object";
  }
  // These are the requested sizes, not the box the object gets when drawn.
  out += " w=" + Size(object.width) + " h=" + Size(object.height) +
         " align=" + std::to_string(object.horizontalPlacement) + " valign=" + std::to_string(object.verticalPlacement);
  return out;
}

// The order of the tests matters for types that derive from one another: the first match wins. The
// plain container is tried last, so that a type built on it which has its own branch is shown
// there.
void DumpItem(const MSTMLItem& item, int depth, std::string& out) {
  const std::string indent(size_t(depth) * 2, ' ');
  if (auto* paragraph = dynamic_cast<const MSTMLParagraph*>(&item)) {
    out += indent + "p align=" + std::to_string(paragraph->GetAlignment());
    if (paragraph->flags & MSTMLParagraph::kSingleLine) out += " singleline";
    out += Fill(item) + "\n";
    for (const MSTMLRun* run : paragraph->runs) {
      out += indent + "  run font=" + std::to_string(run->font) + " color=" + std::to_string(run->color) +
             " alpha=" + std::to_string(run->alpha) + (run->highlight ? " highlight" : "");
      // The object comes before the text of its run, and the text is printed even when it is
      // empty.
      if (run->object != nullptr) out += " [" + Object(*run->object) + "]";
      out += " \"" + Narrow(run->text) + "\"\n";
    }
  } else if (auto* row = dynamic_cast<const MSTMLTableRow*>(&item)) {
    out += indent + "tr height=" + Size(row->height) + " padding=" + std::to_string(row->padding) +
           " cellspaces=" + std::to_string(row->cellSpacing) + " border=" + std::to_string(row->border) +
           " borderalpha=" + std::to_string(row->borderAlpha) + Fill(item) + "\n";
    for (const MSTMLItem* child : row->children) DumpItem(*child, depth + 1, out);
  } else if (auto* cell = dynamic_cast<const MSTMLTableCell*>(&item)) {
    out += indent + "td width=" + Size(cell->width) + " autosize=" + std::to_string(cell->autoSize) +
           " valign=" + std::to_string(cell->verticalPlacement) + " padding=" + std::to_string(cell->padding) +
           " border=" + std::to_string(cell->border) + " borderalpha=" + std::to_string(cell->borderAlpha) +
           Fill(item) + "\n";
    for (const MSTMLItem* child : cell->children) DumpItem(*child, depth + 1, out);
  } else if (auto* object = dynamic_cast<const MSTMLObject*>(&item)) {
    out += indent + Object(*object) + "\n";
  } else if (auto* container = dynamic_cast<const MSTMLContainer*>(&item)) {
    out += indent + "container" + Fill(item) + "\n";
    for (const MSTMLItem* child : container->children) DumpItem(*child, depth + 1, out);
  } else {
    out += indent + "item\n";
  }
}

}  // namespace

// The document itself gets no line, so its own fill is not shown and its children stand at depth
// 0. A document without children gives an empty string.
std::string DumpSTML(const MSTMLContainer& document) {
  std::string out;
  for (const MSTMLItem* child : document.children) DumpItem(*child, 0, out);
  return out;
}
