/*
 * The code keeps a style definition as editable text and turns it into the bytes of a loadable
 * pack. The constructor fills in the elements, a test changes the public fields, and LoadInto or
 * WriteTo then calls Pack and hands the result to a style or a file. Pack builds everything anew
 * on each call, so an edit takes effect with the next load. Set and Frame write the repeated XML
 * shapes for the constructor and the tests alike.
 */
#pragma once
// Small style definitions built in the test: a resource pack whose index is
// a definition with every required part (plain state images, tiny cursors,
// the DejaVu font as the font resource), with any element replaced, left
// out or added, and any root attribute set.

#include "streams/MMemoryStream.h"
#include "windowing/styles/MTexturedStyle.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace vellisant::test {

inline const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A file that cannot be opened is not reported; the result is then an empty string. Binary mode
// keeps the bytes as they are.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 32-bit top-down TGA of w x h pixels of one colour.
inline std::string Tga(int w, int h, uint8_t r = 200, uint8_t g = 100, uint8_t b = 50, uint8_t a = 255) {
  // The 18 header bytes start as zero and only the needed ones are set: type 2 is uncompressed
  // true colour, and 0x28 stands for eight alpha bits with the first row at the top. Only the low
  // bytes of width and height are written, so neither may exceed 255.
  std::string t(18, '\0');
  t[2] = 2;
  t[12] = static_cast<char>(w);
  t[14] = static_cast<char>(h);
  t[16] = 32;
  t[17] = 0x28;
  // TGA stores a pixel as blue, green, red, alpha.
  for (int i = 0; i < w * h; ++i)
    t += {static_cast<char>(b), static_cast<char>(g), static_cast<char>(r), static_cast<char>(a)};
  return t;
}

struct StyleDefinition {
  // Root attributes other than iconcolor, written as they stand.
  std::string rootAttributes;
  // Element name -> its whole text; an empty text leaves it out.
  std::map<std::string, std::string> elements;
  // Extra elements after the defaults.
  std::string extra;
  // Resource id -> bytes, in addition to the cursors and "font".
  std::map<std::string, std::string> resources;
  // Resource id -> further attributes of its index element.
  std::map<std::string, std::string> resourceAttributes;

  // The empty normal item is needed: an image element without one fails with a missing subitem
  // error.
  static std::string Set(const std::string& tag, const std::string& attributes = "") {
    return "<" + tag + " " + attributes + "><normal/></" + tag + ">";
  }
  static std::string Frame(const std::string& tag, const std::string& captionAttributes = "",
                           const std::string& inner = "") {
    // The caption attributes go to all three captions, so a topborder given for a panel applies to
    // small, normal and large alike. The image takes none; a test that needs some writes the
    // element itself.
    return "<" + tag + ">" + Set("image") + Set("smallcaption", "captionheight=\"10\" " + captionAttributes) +
           Set("normalcaption", "captionheight=\"18\" " + captionAttributes) +
           Set("largecaption", "captionheight=\"30\" " + captionAttributes) + inner + "</" + tag + ">";
  }

  StyleDefinition() {
    const std::string font =
        "<normal id=\"font\"/><bold id=\"font\"/><italic id=\"font\"/><small id=\"font\"/>"
        "<large1 id=\"font\"/><large2 id=\"font\"/><large3 id=\"font\"/>";
    // The keys must match the names in the order list in Pack, which looks each of them up here.
    elements = {
        {"defaultcontrolsizes", "<defaultcontrolsizes/>"},
        {"minimalcontrolsizes", "<minimalcontrolsizes/>"},
        {"fonts", "<fonts>" + font + "</fonts>"},
        {"colors",
         "<colors text=\"FFFFFFFF\" shape=\"C0C0C0FF\" highlight=\"00FF00FF\" light=\"FFFFFFFF\""
         " dark=\"000000FF\" red=\"FF0000FF\" green=\"00FF00FF\" blue=\"0000FFFF\"/>"},
        {"window", Frame("window")},
        {"panel", Frame("panel")},
        {"control", Frame("control")},
        {"edit", Frame("edit")},
        {"menu", Frame("menu", "", Set("selector") + Set("selecteditem"))},
        {"button", "<button>" + Set("image") + "</button>"},
        {"captionbutton", "<captionbutton>" + Set("image") + "</captionbutton>"},
        {"checkbox", "<checkbox>" + Set("image") + Set("on") + Set("off") + Set("grayed") + "</checkbox>"},
        {"tracker", "<tracker>" + Set("image") + Set("selector") + "</tracker>"},
        {"progressbar", "<progressbar>" + Set("image") + Set("selector") + "</progressbar>"},
        {"rotator", "<rotator/>"},
        {"knob", "<knob/>"},
        {"hscrollbar", "<hscrollbar arrowsize=\"10\">" + Set("image") + Set("locator") + "</hscrollbar>"},
        {"vscrollbar", "<vscrollbar arrowsize=\"10\">" + Set("image") + Set("locator") + "</vscrollbar>"},
        {"tabset", "<tabset>" + Set("image") + Set("item") + Set("selecteditem") + "</tabset>"},
        {"menubar", "<menubar>" + Set("image") + Set("item") + Set("selecteditem") + "</menubar>"},
        {"controlcheckbox", "<controlcheckbox iconon=\"a\" iconoff=\"b\" icongrayed=\"c\"/>"},
        {"listcontrol", "<listcontrol>" + Set("selector") + Set("selecteditem") + "</listcontrol>"},
        {"treecontrol", "<treecontrol/>"},
        {"splitter", "<splitter>" + Set("vimage") + Set("himage") + "</splitter>"},
    };
  }

  // The pack as a .qrf file's bytes.
  std::string Pack() const {
    static const char* const kCursors[] = {"arrow",  "wait",      "cross", "ibeam", "link",    "no",      "pen",
                                           "eraser", "selection", "move",  "size",  "arrowud", "arrowlr", "hollow"};
    // This is the order of the elements in the index. An entry of elements whose name is not in
    // this list is not written, so additional elements belong in extra.
    static const char* const kOrder[] = {"defaultcontrolsizes",
                                         "minimalcontrolsizes",
                                         "fonts",
                                         "colors",
                                         "window",
                                         "panel",
                                         "control",
                                         "edit",
                                         "menu",
                                         "button",
                                         "captionbutton",
                                         "checkbox",
                                         "tracker",
                                         "progressbar",
                                         "rotator",
                                         "knob",
                                         "hscrollbar",
                                         "vscrollbar",
                                         "tabset",
                                         "menubar",
                                         "controlcheckbox",
                                         "listcontrol",
                                         "treecontrol",
                                         "splitter"};
    // The test's resources go in first, and emplace does not replace an existing key. A cursorwait
    // given by the test therefore stays, and the 2 x 2 default is used only for the other cursors.
    std::map<std::string, std::string> all = resources;
    for (const char* c : kCursors) all.emplace(std::string("cursor") + c, Tga(2, 2));
    // The static is filled on the first call, so the font file is read once per run.
    static const std::string fontBytes = ReadWholeFile(kDejaVuSans);
    all.emplace("font", fontBytes);
    // The attribute iconcolor is already written here, so rootAttributes must not repeat it.
    std::string index = "<style iconcolor=\"FFFFFFFF\" " + rootAttributes + ">";
    // An element is left out by an empty text, not by erasing its key, because at() throws for a
    // missing one.
    for (const char* name : kOrder) index += elements.at(name);
    index += extra + "<resources>";
    std::string blob;
    // The offset is the blob's size before the bytes are added, so the index entry must be written
    // first. A default cursor takes 18 + 2 * 2 * 4 = 34 bytes, so with no added resources
    // cursorarrow lies at 0 and cursorarrowlr, next in the map's order, at 34.
    for (const auto& [id, bytes] : all) {
      index += "<resource id=\"" + id + "\" offset=\"" + std::to_string(blob.size()) + "\" size=\"" +
               std::to_string(bytes.size()) + "\" " +
               (resourceAttributes.count(id) ? resourceAttributes.at(id) : std::string()) + "/>";
      blob += bytes;
    }
    index += "</resources></style>";
    std::string out;
    // The header is three 32-bit words, low byte first: zero, the index size and the blob size. A
    // size of 300 is written as 2C 01 00 00.
    for (uint32_t word : {0u, uint32_t(index.size()), uint32_t(blob.size())})
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(word >> (8 * i)));
    return out + index + blob;
  }

  // This only brings the pack into the style; building the look from it takes a separate
  // LoadDefinition call.
  void LoadInto(MBaseStyle& style) const {
    const std::string bytes = Pack();
    MMemoryStream stream;
    stream.Write(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
    // Writing leaves the position at the end, so without this step the style would start reading
    // behind the data.
    stream.Seek(0, MStream::kFromBeginning);
    style.Load(stream);
  }

  void WriteTo(const std::string& path) const {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary, so the file is closed when the statement ends. An existing file
    // is overwritten.
    std::ofstream(path, std::ios::binary) << Pack();
  }
};

}  // namespace vellisant::test
