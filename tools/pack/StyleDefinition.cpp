/*
 * Builds one binary style pack: a zlib-compressed XML index followed by the raw bytes of the
 * images, icons, cursors and font it refers to. The small helpers each return a piece of XML text,
 * and Definition strings those pieces together into the control descriptions. BuildStylePack first
 * appends each resource to a blob while noting its offset and size, and only then wraps definition
 * and resource list into the index, so the list is complete when it is compressed. The two halves
 * meet only through id strings, and nothing here compares the ids used in the definition with
 * those stored. Text is pasted into the XML without escaping, so ids and attribute values must not
 * contain quotes, ampersands or angle brackets.
 */
#include "StyleDefinition.h"

#include "Artwork.h"

#include <stdexcept>
#include <string>
#include <zlib.h>

namespace pack {

namespace {

// Each name is used twice: as the argument of DrawStyleIcon and, behind the prefix "icon", as the
// resource id, so "left" is stored as "iconleft".
const char* const kIconNames[] = {
    "left",          "right",          "up",        "down",        "add",     "delete",
    "moveup",        "movedown",       "duplicate", "report",      "list",    "eye",
    "plus",          "minus",          "mul",       "div",         "close",   "maximize",
    "unmaximize",    "minimize",       "help",      "collapse",    "load",    "save",
    "saveas",        "deletefile",     "directory", "directoryup", "cancel",  "ok",
    "default",       "enable",         "pencil",    "selector",    "eraser",  "arrow",
    "clipboardcopy", "clipboardpaste", "process",   "play",        "pause",   "zoomin",
    "zoomout",       "zoomdefault",    "bullet1",   "bullet2",     "bullet3", "checkboxoff",
    "checkboxon",    "checkboxgrayed", "www",       "mail",        "phone",
};

// Stored with the prefix "cursor", as in "cursorarrow". Unlike the icons, these are added without
// testing for an empty image.
const char* const kCursorNames[] = {"arrow",  "wait",      "cross", "ibeam", "link",    "no",      "pen",
                                    "eraser", "selection", "move",  "size",  "arrowud", "arrowlr", "hollow"};

// One sized bitmap tinted towards main colour `main` by `amount`.
std::string Bitmap(const std::string& id, int corner, int main, int amount = 200) {
  // Bitmap("tab", 5, 1) gives an image element with id "tab", both corners 5 and
  // changecolortomain1 set to 200.
  std::string text = "<image id=\"" + id + "\"";
  if (corner > 0) text += " hcorner=\"" + std::to_string(corner) + "\" vcorner=\"" + std::to_string(corner) + "\"";
  // Zero is a real colour number, so "no tint" has to be negative; callers pass -1 for bitmaps
  // that keep their own colours. With corner, by contrast, 0 already means that the attributes are
  // left out.
  if (main >= 0) text += " changecolortomain" + std::to_string(main) + "=\"" + std::to_string(amount) + "\"";
  return text + "/>";
}

// A state-image set element: the normal image and, when given, the hovered
// and pressed ones; disabled states show the normal image more faintly.
// Plates take their natural size from their corners; images drawn at their
// own size (symbols, dials, value boxes) from their bitmaps.
std::string States(const std::string& tag, const std::string& attributes, const std::string& normal,
                   const std::string& hovered = "", const std::string& pressed = "", bool byCorners = true) {
  // The attributes arrive without a leading space, since it is added here. byCorners is the last
  // parameter, so a caller that turns it off must also pass the hovered and pressed texts, empty
  // if there are none.
  std::string text = "<" + tag + (byCorners ? " minimalsizebycorners=\"1\"" : "") + " Disabledalpha=\"110\"" +
                     (attributes.empty() ? "" : " " + attributes) + ">";
  text += "<normal>" + normal + "</normal>";
  // One hovered text serves both the plain and the focused highlight, and the pressed text below
  // is doubled the same way. An empty text drops its elements altogether instead of writing empty
  // ones.
  if (!hovered.empty()) text += "<hl>" + hovered + "</hl><focusedhl>" + hovered + "</focusedhl>";
  if (!pressed.empty()) text += "<clicked>" + pressed + "</clicked><clickedhl>" + pressed + "</clickedhl>";
  return text + "</" + tag + ">";
}

// The font is a name, not a face: it has to be one of the tags that Definition puts inside its
// fonts element, such as "small" or "bold".
std::string Caption(const char* tag, int height, const char* font) {
  return States(tag,
                "captionheight=\"" + std::to_string(height) + "\" captiontextcolor=\"F0F2F5FF\" captionfont=\"" + font +
                    "\" contentleftborder=\"6\" contentrightborder=\"4\" captiontextoffset=\"0\" centertext=\"0\"",
                Bitmap("caption", 5, 1, 220));
}

// Wraps a control's background together with its three caption sizes. The extra text goes in last,
// inside the same element, which is how the menu gets its selector images.
std::string Frame(const std::string& tag, const std::string& image, int border, int main,
                  const std::string& extra = "") {
  const std::string b = std::to_string(border);
  // The bitmap's corners are two pixels larger than the content border: the window's border of 4
  // gives corners of 6.
  return "<" + tag + ">" +
         States("image", "borderx=\"" + b + "\" bordery=\"" + b + "\"", Bitmap(image, border + 2, main)) +
         Caption("smallcaption", 16, "small") + Caption("normalcaption", 20, "bold") +
         Caption("largecaption", 26, "large1") + extra + "</" + tag + ">";
}

// Each font: installed faces first, the packed font file as the fallback.
std::string Font(const char* tag, int height, bool bold, bool italic) {
  const std::string style = std::string(" bold=\"") + (bold ? "1" : "0") + "\" italic=\"" + (italic ? "1" : "0") + "\"";
  // The combined case must be tested first, or bold italic would be taken for plain bold. The
  // DejaVu face name changes with the style, while the families below keep one name and differ
  // only in the bold and italic attributes.
  const char* dejaVu = bold && italic ? "DejaVu Sans Bold Oblique"
                       : bold         ? "DejaVu Sans"
                       : italic       ? "DejaVu Sans Oblique"
                                      : "DejaVu Sans Book";
  // The id must stay equal to the one under which BuildStylePack adds the font file, because all
  // the sizes and styles refer to that single resource.
  std::string text =
      std::string("<") + tag + " height=\"" + std::to_string(height) + "\" id=\"fontsans\"" + style + ">";
  text += std::string("<face name=\"") + dejaVu + "\"" + style + "/>";
  for (const char* family : {"Noto Sans", "Liberation Sans", "FreeSans"})
    text += std::string("<face name=\"") + family + "\"" + style + "/>";
  return text + "</" + tag + ">";
}

std::string Definition() {
  std::string d;
  d += "<defaultcontrolsizes x=\"60\" y=\"20\" buttonx=\"80\" buttony=\"22\" checkboxx=\"16\" checkboxy=\"20\""
       " trackerx=\"160\" trackery=\"20\" editx=\"80\" edity=\"20\" listboxx=\"120\" listboxy=\"80\""
       " treecontrolx=\"120\" treecontroly=\"80\" hscrollbarx=\"60\" hscrollbary=\"12\" vscrollbarx=\"12\""
       " vscrollbary=\"60\" rotatorx=\"32\" rotatory=\"48\" tabsetx=\"80\" tabsety=\"22\" menubarx=\"80\" "
       "menubary=\"20\" captionbuttonx=\"20\""
       " captionbuttony=\"16\"/>";
  // A kind without its own minimal size takes its default size as the
  // minimum: caption buttons stay small beside the caption's text.
  d += "<minimalcontrolsizes x=\"8\" y=\"8\" hscrollbary=\"12\" vscrollbarx=\"12\" captionbuttonx=\"16\""
       " captionbuttony=\"14\"/>";
  d += "<fonts>" + Font("normal", 12, false, false) + Font("bold", 12, true, false) + Font("italic", 12, false, true) +
       Font("small", 10, false, false) + Font("large1", 14, true, false) + Font("large2", 18, true, false) +
       Font("large3", 24, true, false) + Font("large4", 32, true, false) + "</fonts>";
  d += "<colors text=\"F0F2F5FF\" shape=\"C8CED6FF\" highlight=\"3CC8DCFF\" light=\"FFFFFFFF\" dark=\"15181DFF\""
       " red=\"E0503CFF\" green=\"50C878FF\" blue=\"4A8CF0FF\" disabledalpha=\"0.45\" focusedalpha=\"1\""
       " highlightedalpha=\"1\" clickedalpha=\"1\"/>";
  d += "<contentrendering><edit textshadowalpha=\"60\"/><menu textshadowalpha=\"60\"/></contentrendering>";

  d += Frame("window", "windowbg", 4, 2);
  d += Frame("panel", "framebg", 3, 0);
  d += Frame("control", "controlbg", 2, 0);
  d += Frame("edit", "editbg", 3, 2);
  d +=
      Frame("menu", "menubg", 2, 0,
            States("selector", "", Bitmap("itemsel", 4, 3)) + States("selecteditem", "", Bitmap("itemselected", 4, 3)));
  // Shared by the two button kinds, so that the content of both moves by one pixel right and down.
  const std::string pressedShift = "contentmovex=\"1\" contentmovey=\"1\"";
  d += "<button " + pressedShift + ">" +
       States("image", "borderx=\"4\" bordery=\"3\"", Bitmap("buttonn", 5, 0), Bitmap("buttonh", 5, 0),
              Bitmap("buttonc", 5, 0)) +
       "</button>";
  d += "<captionbutton " + pressedShift + ">" +
       States("image", "borderx=\"2\" bordery=\"2\"", Bitmap("capbutton", 4, 1), Bitmap("capbuttonh", 4, 1),
              Bitmap("capbuttonc", 4, 1)) +
       "</captionbutton>";
  // The symbol of each state at its own size; the row has no plate.
  auto checks = [&](const char* tag, const std::string& kind) {
    // Corner 0 and colour -1 leave only the id in the image element, so the symbol is neither
    // given corners nor tinted.
    auto symbol = [&](const char* part, const std::string& id) {
      return States(part, "", Bitmap(id, 0, -1), "", "", false);
    };
    // The content starts 22 pixels in (the symbol's column) and ends 2
    // short of the right edge.
    return std::string("<") + tag + ">" +
           States("image", "borderx=\"12\" contentoffsetx=\"10\"", Bitmap("checkbox", 0, -1)) +
           symbol("on", kind + "on") + symbol("off", kind + "off") + symbol("grayed", kind + "grayed") + "</" + tag +
           ">";
  };
  // The kind is a prefix of the symbol ids: "check" leads to "checkon", "checkoff" and
  // "checkgrayed", and "radio" to "radioon" and so on. Both controls share the base image
  // "checkbox".
  d += checks("checkbox", "check");
  d += checks("radiobutton", "radio");
  // The hovered thumb is the same bitmap as the normal one, tinted towards colour 3 by 120 instead
  // of colour 0 by 200. The scrollbar thumbs do this too, so no second drawing is needed.
  d += "<tracker selectoroverlay=\"1\" bordersize=\"2\" enablevaluebutton=\"1\">" +
       States("image", "", Bitmap("trackbg", 3, 2)) +
       States("selector", "", Bitmap("trackthumb", 4, 0), Bitmap("trackthumb", 4, 3, 120)) +
       States("valuebutton", "", Bitmap("trackvalue", 4, 2), "", "", false) + "</tracker>";
  d += "<progressbar bordersize=\"1\">" + States("image", "", Bitmap("progressbg", 4, 2)) +
       States("selector", "", Bitmap("progressfill", 4, 3)) + "</progressbar>";
  // Dials keep their bitmaps' size; the knob's text goes right of its
  // 40-pixel dial (the client area starts at 44 and ends 4 short of the
  // right edge).
  const std::string pointer = States("selector", "", Bitmap("knobpointer", 0, -1), "", "", false);
  // The rotator's value goes in a 16-pixel strip under its dial.
  d += "<rotator selectorratio=\"0.62\">" + States("image", "", Bitmap("rotatorbg", 0, 0), "", "", false) + pointer +
       States("valuebutton", "", Bitmap("rotatortext", 0, -1), "", "", false) + "</rotator>";
  // The border is the same on both sides and the offset then shifts the content: 24 + 20 = 44 on
  // the left, 24 - 20 = 4 on the right. Changing one value alone moves both edges.
  d += "<knob selectorratio=\"0.62\">" +
       States("image", "borderx=\"24\" bordery=\"1\" contentoffsetx=\"20\"", Bitmap("knobface", 0, 0), "", "", false) +
       pointer + States("valuebutton", "", Bitmap("knobtext", 0, -1), "", "", false) + "</knob>";
  d += "<hscrollbar arrowsize=\"12\">" + States("image", "", Bitmap("hscrollbg", 5, 2)) +
       States("locator", "", Bitmap("hscrollthumb", 5, 0), Bitmap("hscrollthumb", 5, 3, 120)) + "</hscrollbar>";
  d += "<vscrollbar arrowsize=\"12\">" + States("image", "", Bitmap("vscrollbg", 5, 2)) +
       States("locator", "", Bitmap("vscrollthumb", 5, 0), Bitmap("vscrollthumb", 5, 3, 120)) + "</vscrollbar>";
  // Tabs and menu bars get identical images. A selected item reuses the hovered bitmap "tabsel"
  // and differs from it only in the tint.
  for (const char* tag : {"tabset", "menubar"}) {
    d += std::string("<") + tag + ">" + States("image", "", Bitmap("tabline", 1, 1)) +
         States("item", "", Bitmap("tab", 5, 1), Bitmap("tabsel", 5, 1)) +
         States("selecteditem", "", Bitmap("tabsel", 5, 3, 120)) + "</" + tag + ">";
  }
  d += "<controlcheckbox iconon=\"itemcheckon\" iconoff=\"itemcheckoff\" icongrayed=\"itemcheckgrayed\""
       " alpha=\"255\"/>";
  d += "<listcontrol>" + States("selector", "", Bitmap("itemsel", 4, 3)) +
       States("selecteditem", "", Bitmap("itemselected", 4, 3)) + "</listcontrol>";
  d += "<treecontrol linecolor=\"C0C8D0A0\" fillcolor=\"30363FC0\" parentcrossoffset=\"3\"/>";
  d += "<splitter>" + States("vimage", "", Bitmap("vsplit", 2, 0)) + States("himage", "", Bitmap("hsplit", 2, 0)) +
       "</splitter>";
  return d;
}

// The leading space is needed because this text is joined directly to the style tag's name. The
// four main colours are the ones that Bitmap's changecolortomain numbers select. Some values are
// repeated by hand elsewhere: alphadisabled matches the 110 in States, checkboxiconsize matches
// the 22-pixel symbol column of the check boxes, and maincolor3 matches the highlight colour in
// Definition.
const char* const kRootAttributes =
    " maincolor0=\"6E7A8CFF\" maincolor1=\"3E4A5CFF\" maincolor2=\"23272EFF\" maincolor3=\"3CC8DCFF\""
    " iconcolor=\"E6EAF0FF\" ResizeX=\"1\" ResizeY=\"1\""
    " deflayoutspace=\"4\" scrollerlayoutspace=\"2\" xspaceinmcontent=\"4\" yspaceinmcontent=\"2\""
    " xborderinmcontent=\"4\" yborderinmcontent=\"2\" defaultlistboxitemheight=\"18\" listboxitemcheckboxsize=\"12\""
    " defaulttreeitemheight=\"18\" treeitemcheckboxsize=\"12\" alphaenabled=\"255\" alphadisabled=\"110\""
    " tabsetleftsize=\"6\" tabsetrightsize=\"6\" tabsetoverlapsize=\"2\" menubarleftsize=\"4\""
    " menubarrightsize=\"4\" menubaroverlapsize=\"0\" checkboxiconsize=\"22\" maxstdiconsizex=\"16\""
    " maxstdiconsizey=\"16\" maxstdbitmapsizex=\"32\" maxstdbitmapsizey=\"32\" hsplittersize=\"6\""
    " vsplittersize=\"6\" windowbordersizex=\"4\" windowbordersizey=\"4\"";

// Writes the lowest byte first whatever the machine's own byte order: 544, or 0x220, becomes 20 02
// 00 00.
void PutWord(std::vector<uint8_t>& out, uint32_t word) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

}  // namespace

// The result is a 12-byte header of three words (zero, packed index size, blob size), then the
// compressed index, then the blob. The index's unpacked size is not stored.
std::vector<uint8_t> BuildStylePack(const std::vector<uint8_t>& fontFile) {
  std::string resources;
  std::vector<uint8_t> blob;
  auto add = [&](const std::string& id, const std::vector<uint8_t>& bytes, const std::string& extra = "") {
    // The blob's size before the insert is this resource's offset, so the entry has to be written
    // first. Resources of 100 and 50 bytes get offsets 0 and 100, counted from the blob's start
    // and not from the start of the pack. Nothing is padded between them. Extra attributes must
    // bring their own leading space.
    resources += "<resource id=\"" + id + "\" offset=\"" + std::to_string(blob.size()) + "\" size=\"" +
                 std::to_string(bytes.size()) + "\"" + extra + "/>";
    blob.insert(blob.end(), bytes.begin(), bytes.end());
  };
  for (const StyleImage& image : DrawStyleImages()) add(image.id, EncodeTGA(image.image));
  for (const char* name : kIconNames) {
    const Image icon = DrawStyleIcon(name);
    // An icon without a drawing has width 0 and gets no entry at all.
    if (icon.width > 0) add(std::string("icon") + name, EncodeTGA(icon));
  }
  for (const char* name : kCursorNames) {
    int hotX = 0, hotY = 0;
    // The hot spot is filled in through the reference parameters, so the drawing has to come
    // before the attributes are put together.
    const Image cursor = DrawCursor(name, hotX, hotY);
    add(std::string("cursor") + name, EncodeTGA(cursor),
        " hotx=\"" + std::to_string(hotX) + "\" hoty=\"" + std::to_string(hotY) + "\" minalpha=\"50\"");
  }
  add("fontsans", fontFile);

  const std::string index = "<?xml version=\"1.0\" encoding=\"utf-8\"?><style" + std::string(kRootAttributes) + ">" +
                            Definition() + "<resources>" + resources + "</resources></style>";
  // compressBound gives the largest size the packed data can need, so the buffer cannot turn out
  // too small. compress2 then overwrites packedSize with the length really used, and the resize
  // below cuts off the unused tail; without it the header would report the bound as the size.
  uLongf packedSize = compressBound(static_cast<uLong>(index.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(index.data()),
                static_cast<uLong>(index.size()), 9) != Z_OK)
    throw std::runtime_error("cannot compress the style index");
  packed.resize(packedSize);

  std::vector<uint8_t> out;
  PutWord(out, 0);
  PutWord(out, static_cast<uint32_t>(packed.size()));
  PutWord(out, static_cast<uint32_t>(blob.size()));
  // The index goes before the blob, in the same order as their sizes in the header, so the blob
  // starts at 12 plus the packed index size.
  out.insert(out.end(), packed.begin(), packed.end());
  out.insert(out.end(), blob.begin(), blob.end());
  return out;
}

}  // namespace pack
