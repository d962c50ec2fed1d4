// The storage forms: files, one zlib stream, the clipboard, hex documents.

#include "XMLTestTools.h"
#include "streams/MStdFileStream.h"
#include "streams/xml/MClipboard.h"
#include "streams/xml/MXMLBoundedLoad.h"
#include "streams/xml/MXMLItem.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

using xmltest::Bytes;
using xmltest::Dump;
using xmltest::Fill;
using xmltest::MessageOf;
using xmltest::Text;
using xmltest::U8;

namespace {

// These tests build small element trees, send them through each way of storing a document, and
// compare what comes back with the tree's dump or with exact expected text. Inflate and Deflate
// call zlib directly, so compressed saves are measured against an independent result. Much of the
// work concerns failures: which error message appears, and that streams, files and target items
// stay as they were. Several cases depend on the order of saves, because the text saved last is
// handled apart from other text.
const char kSettingsCompact[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings><a/>\n<b/>\n<c/>\n</settings>\n";

// Constructing an item with a parent is what attaches it, so the pointers are not kept. The order
// a, b, c matters, since the expected texts and dumps list the children that way.
void BuildSettings(MXMLItem& root) {
  for (const char* name : {"a", "b", "c"}) new MXMLItem(&root, MString(name));
}

// The buffer holds 1048576 bytes, and uncompress reports an error rather than growing it, so
// longer test texts need a larger one. The size variable goes in as the capacity and comes out as
// the real length, which the resize then applies.
std::string Inflate(const std::string& packed) {
  std::string out(1 << 20, '\0');
  uLongf size = uLongf(out.size());
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                       uLong(packed.size())),
            Z_OK);
  out.resize(size);
  return out;
}

// compressBound gives the worst-case size, so the output buffer cannot be too small. Level 9 has
// to match what the saves use, because other tests compare their bytes with this result exactly.
std::string Deflate(const std::string& plain) {
  std::string out(compressBound(uLong(plain.size())), '\0');
  uLongf size = uLongf(out.size());
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
                      uLong(plain.size()), 9),
            Z_OK);
  out.resize(size);
  return out;
}

// There is no seek before the load, so this relies on Fill leaving the stream positioned at its
// start.
void LoadCompressedText(MXMLItem& item, const std::string& bytes) {
  MMemoryStream stream;
  Fill(stream, bytes);
  item.LoadCompressed(stream);
}

TEST(MXMLCompressed, StateRoundTripsThroughOneZlibStream) {
  MXMLItem root(MString("settings"));
  BuildSettings(root);
  MMemoryStream state;
  root.SaveCompressed(state, MString("utf-8"));
  const std::string packed = Bytes(state);
  ASSERT_GE(packed.size(), 2u);
  // 0x78 names deflate with a 32K window and 0xDA marks the highest compression level. The two
  // form a valid zlib header because 0x78DA is 30938, a multiple of 31.
  EXPECT_EQ(uint8_t(packed[0]), 0x78);
  EXPECT_EQ(uint8_t(packed[1]), 0xDA);
  EXPECT_EQ(Inflate(packed), kSettingsCompact);

  MXMLItem fromCompressed(MString(""));
  LoadCompressedText(fromCompressed, packed);
  MXMLItem fromPlain(MString(""));
  // Uncompressed text goes through the same call, which has to fall back to reading it as plain
  // XML.
  LoadCompressedText(fromPlain, kSettingsCompact);
  EXPECT_EQ(Dump(fromCompressed), "settings{}\"\"(a{}\"\"() b{}\"\"() c{}\"\"())");
  EXPECT_EQ(Dump(fromPlain), Dump(fromCompressed));
}

// Hosts save one state over and over: each save is zlib's compression of
// that save's own text, also when an earlier one differed by a byte.
TEST(MXMLCompressed, EverySaveCompressesItsOwnText) {
  MXMLItem first(MString("settings")), second(MString("settings"));
  BuildSettings(first);
  BuildSettings(second);
  for (int32_t i = 0; i < 300; ++i) {
    first.SetIntAttribute(MString::CreateCopy(("A" + std::to_string(i)).c_str()), i);
    // The trees are equal except for A299, which is 299 in the first and 1 in the second.
    second.SetIntAttribute(MString::CreateCopy(("A" + std::to_string(i)).c_str()), i == 299 ? 1 : i);
  }
  const std::string firstText = xmltest::SaveText(first, true), secondText = xmltest::SaveText(second, true);
  ASSERT_NE(firstText, secondText);
  // The order covers a repeated save, a switch to the other text, a switch back and a final
  // repeat, so a result kept from an earlier save would show up as the wrong bytes.
  for (const MXMLItem* item : {&first, &first, &second, &first, &second, &second}) {
    MMemoryStream state;
    Fill(state, "head");
    // The save writes at the current position, so without this seek it would overwrite "head"
    // instead of following it.
    state.Seek(0, MStream::kFromEnd);
    item->SaveCompressed(state, MString("utf-8"));
    const std::string bytes = Bytes(state);
    ASSERT_EQ(bytes.substr(0, 4), "head");
    const std::string& text = item == &first ? firstText : secondText;
    EXPECT_EQ(bytes.substr(4), Deflate(text));
    EXPECT_EQ(Inflate(bytes.substr(4)), text);
  }
}

// The shared form hands on the bytes of the last save of the same text,
// and compresses any other text afresh.
TEST(MXMLCompressed, SharedSavesOfTheSameTextShareOneBuffer) {
  MXMLItem first(MString("settings")), second(MString("settings"));
  BuildSettings(first);
  BuildSettings(second);
  second.SetAttribute(MString("x"), MString("1"));
  // Copies the bytes out before giving up the reference, as the buffer may be gone after Release.
  // Each call uses up one reference, so a buffer must not be passed more often than it was handed
  // out.
  auto bytes = [](MSharedBuffer* buffer) {
    std::string out(reinterpret_cast<const char*>(buffer->GetData()), buffer->GetSize());
    buffer->Release();
    return out;
  };
  MSharedBuffer* a = first.SaveCompressedShared(MString("utf-8"));
  MSharedBuffer* b = first.SaveCompressedShared(MString("utf-8"));
  // Both calls return the same pointer, yet each carries its own reference. That is why a can
  // still be read below after b has been released.
  EXPECT_EQ(a, b);
  MSharedBuffer* c = second.SaveCompressedShared(MString("utf-8"));
  // a is still held here, so its address cannot have been reused for c.
  EXPECT_NE(c, a);
  EXPECT_EQ(bytes(c), Deflate(xmltest::SaveText(second, true)));
  EXPECT_EQ(bytes(b), Deflate(kSettingsCompact));
  EXPECT_EQ(bytes(a), Deflate(kSettingsCompact));
  // A tree that cannot be written throws and leaves the next save whole.
  MXMLItem bad(MString("settings"));
  new MXMLItem(&bad, MString("a b"));
  EXPECT_EQ(MessageOf([&] { bad.SaveCompressedShared(MString("utf-8"))->Release(); }), "Invalid XML name (a b).");
  EXPECT_EQ(bytes(first.SaveCompressedShared(MString("utf-8"))), Deflate(kSettingsCompact));
}

TEST(MXMLCompressed, ValuesAndAttributesSurvive) {
  MXMLItem root(MString("settings"));
  MXMLItem* band = new MXMLItem(&root, MString("Band"));
  band->SetAttribute(MString("b"), MString("2"));
  band->SetAttribute(MString("A"), MString("1"));
  // The line feed has to be written as &#10;, since an XML reader turns a raw one inside an
  // attribute into a space.
  band->SetAttribute(MString("c"), Text("& < > ' \" and\na line feed"));
  // The two spaces come back as one: runs of white space in an element's value are not preserved,
  // unlike the attribute text above.
  band->value = Text("some  text");
  MMemoryStream state;
  root.SaveCompressed(state, MString("utf-8"));
  // Attributes were set as b, A, c but are written as A, b, c, so the output does not depend on
  // the order of the calls.
  EXPECT_NE(
      Inflate(Bytes(state)).find("<Band A=\"1\" b=\"2\" c=\"&amp; &lt; &gt; &apos; &quot; and&#10;a line feed\">"),
      std::string::npos);
  MXMLItem back(MString(""));
  // Loading starts at the current position, which the save left behind the data it wrote.
  state.Seek(0, MStream::kFromBeginning);
  back.LoadCompressed(state);
  EXPECT_EQ(back.GetSubItemAt(0)->GetAttributeOrDefault(MString("c"), MString()), Text("& < > ' \" and\na line feed"));
  EXPECT_EQ(U8(back.GetSubItemAt(0)->value), "some text");
  const MXMLItem& loaded = *back.GetSubItemAt(0);
  ASSERT_EQ(loaded.GetAttributeCount(), 3);
  EXPECT_EQ(U8(loaded.GetAttributeAt(0).name) + U8(loaded.GetAttributeAt(1).name) + U8(loaded.GetAttributeAt(2).name),
            "Abc");
}

TEST(MXMLCompressed, BothAttemptsStartWhereTheStreamStood) {
  MXMLItem root(MString("settings"));
  BuildSettings(root);
  // The compressed body succeeds at the first attempt. The plain one is read only after the
  // inflate attempt has already consumed bytes, so the stream must return to offset 6; going back
  // to 0 would put "HEADER" in front of the document.
  for (const std::string& body : {Deflate(kSettingsCompact), std::string(kSettingsCompact)}) {
    MMemoryStream stream;
    Fill(stream, "HEADER" + body);
    stream.Seek(6, MStream::kFromBeginning);
    MXMLItem back(MString(""));
    back.LoadCompressed(stream);
    EXPECT_EQ(Dump(back), Dump(root));
  }
}

TEST(MXMLCompressed, DataThatIsNeitherFailsAndSaysWhy) {
  const std::string full = Deflate(kSettingsCompact);
  // Damage in the middle of a longer document, and in its checksum.
  std::string flipped = Deflate("<settings>" + std::string(3000, ' ') + "<a x=\"1\"/></settings>\n");
  // Changes a byte inside the deflate data, while the zlib header stays valid and still marks the
  // input as compressed.
  flipped[flipped.size() / 2] ^= 0x55;
  std::string badSum = full;
  // The last byte belongs to the Adler-32 checksum, so here the content inflates correctly and
  // just the final check can notice the damage.
  badSum[badSum.size() - 1] ^= 0x01;
  // Each row pairs input bytes with the message expected from LoadCompressed. The first row passes
  // its length of 8 explicitly because the literal contains a zero byte, which would otherwise end
  // the string after five. In the last three rows the inflating works, so the message comes from
  // parsing the inflated text.
  const struct {
    std::string bytes;
    const char* message;
  } cases[] = {
      // Neither zlib nor XML: the plain attempt's answer.
      {std::string("\x13\x9a\x07\xfe\x55\x00\x31\xc2", 8), "Text outside of any element."},
      {"", "The XML does not contain any elements."},
      {" \n ", "The XML does not contain any elements."},
      {"plain text", "Text outside of any element."},
      {"<a><b></a>", "Invalid file contents. Invalid closing element name."},
      // Compressed but damaged: the compressed attempt's answer.
      {full.substr(0, full.size() - 10), "Source compressed stream has invalid content."},
      {full.substr(0, full.size() / 2), "Source compressed stream has invalid content."},
      {flipped, "Source compressed stream has invalid content."},
      {badSum, "Source compressed stream has invalid content."},
      {Deflate("<a><b></a>"), "Invalid file contents. Invalid closing element name."},
      {Deflate("<a><b>"), "Invalid file contents. Document ends inside element (b)."},
      {Deflate("  \n"), "The XML does not contain any elements."},
  };
  for (const auto& c : cases) {
    MXMLItem item(MString(""));
    EXPECT_EQ(MessageOf([&] { LoadCompressedText(item, c.bytes); }), c.message);
  }
}

TEST(MXMLCompressed, InflatedSizeIsLimited) {
  // A small stream that inflates beyond what a reader may hold, after a
  // document that is complete by itself.
  const std::string bomb = "<settings/>\n" + std::string((size_t(64) << 20) + 4096, ' ');
  const std::string packed = Deflate(bomb);
  EXPECT_LT(packed.size(), 200000u);
  MXMLItem item(MString(""));
  EXPECT_EQ(MessageOf([&] { LoadCompressedText(item, packed); }),
            "Decompressed data exceeds the limit of 67108864 bytes.");
}

// The bytes of the last save come back as they went; only those bytes,
// whole and within the reader's bound, are read as that save's text.
TEST(MXMLCompressed, TheLastSavedBytesLoadAsTheirText) {
  MXMLItem root(MString("settings"));
  BuildSettings(root);
  root.SetAttribute(MString("v"), MString("1"));
  MMemoryStream state;
  root.SaveCompressed(state, MString("utf-8"));
  const std::string packed = Bytes(state);
  const std::string text = Inflate(packed);
  const std::string tree = "settings{v=1}\"\"(a{}\"\"() b{}\"\"() c{}\"\"())";

  // The item starts with another name and a child, so the dump also proves that loading replaces
  // old content instead of adding to it. A bound of 0 does not mean zero bytes, as the first call
  // below loads a whole document with it.
  auto load = [](const std::string& bytes, int64_t bound) {
    MXMLItem item(MString("old"));
    new MXMLItem(&item, MString("gone"));
    MMemoryStream stream;
    Fill(stream, bytes);
    LoadCompressedWithin(item, stream, bound);
    return Dump(item);
  };
  EXPECT_EQ(load(packed, 0), tree);
  // The bound is inclusive: exactly the text's size passes and one byte less is refused, even for
  // the bytes saved last.
  EXPECT_EQ(load(packed, int64_t(text.size())), tree);
  EXPECT_EQ(MessageOf([&] { load(packed, int64_t(text.size()) - 1); }),
            "Decompressed data exceeds the limit of " + std::to_string(text.size() - 1) + " bytes.");

  // The same length with the checksum's last byte changed is damaged data.
  std::string damaged = packed;
  damaged.back() = char(damaged.back() ^ 1);
  EXPECT_THROW(load(damaged, 0), MException);
  // A later save of another text: the earlier bytes are inflated as any.
  MXMLItem other(MString("settings"));
  // This save is appended to the same stream, behind the first one, which is why the last check
  // cuts off packed.size() bytes to get at it.
  other.SaveCompressed(state, MString("utf-8"));
  EXPECT_EQ(load(packed, 0), tree);
  EXPECT_EQ(load(Bytes(state).substr(packed.size()), 0), "settings{}\"\"()");
}

// A look at the head of a compressed document, the last save's or any
// other, reads nothing of the stream for whoever loads it next.
TEST(MXMLCompressed, PeekingShowsTheHeadAndLeavesTheStream) {
  MXMLItem root(MString("settings"));
  BuildSettings(root);
  MMemoryStream saved;
  root.SaveCompressed(saved, MString("utf-8"));
  const std::string other = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<other/>\n";
  for (const std::string& packed : {Bytes(saved), Deflate(other)}) {
    const std::string text = Inflate(packed);
    MMemoryStream stream;
    // The four leading bytes make the starting position differ from 0, so a peek that merely
    // rewound the stream would be caught.
    Fill(stream, "head" + packed);
    stream.Seek(4, MStream::kFromBeginning);
    uint8_t look[48] = {};
    // The second document is exactly 48 bytes long, 39 for the declaration line and 9 for the
    // element, so this look covers all of it but just part of the first.
    ASSERT_EQ(PeekInflated(stream, look, 48, 0), 48);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(look), 48), text.substr(0, 48));
    EXPECT_EQ(stream.GetPosition(), 4);
    uint8_t all[200] = {};
    // Asking for more than there is returns the real length, 76 bytes for the first document and
    // 48 for the second.
    EXPECT_EQ(PeekInflated(stream, all, 200, 0), int32_t(text.size()));
    EXPECT_EQ(stream.GetPosition(), 4);
    // The bound applies to peeking as well, and the position must be restored even when the call
    // throws.
    EXPECT_EQ(MessageOf([&] { PeekInflated(stream, all, 200, int64_t(text.size()) - 1); }),
              "Decompressed data exceeds the limit of " + std::to_string(text.size() - 1) + " bytes.");
    EXPECT_EQ(stream.GetPosition(), 4);
    MXMLItem loaded(MString(""));
    LoadCompressedWithin(loaded, stream, 0);
    EXPECT_EQ(Dump(loaded), packed == Bytes(saved) ? Dump(root) : "other{}\"\"()");
  }
}

// Adds nothing to its base, whose Home, ReadFile and WriteFile the tests use for their files.
class MXMLFiles : public vellisant::test::TempHome {};

TEST_F(MXMLFiles, SaveAndLoadFiles) {
  MXMLItem root(MString("settings"));
  BuildSettings(root);
  root.GetSubItemAt(1)->SetAttribute(MString("v"), MString(u"\u00E9"));
  const std::string path = Home() + "/preset.xml";
  // Passing false selects the indented form with tabs, unlike the compact text inside compressed
  // saves.
  root.SaveToFile(Text(path), false, MString("utf-8"));
  EXPECT_EQ(
      ReadFile(path),
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings>\n\t<a/>\n\t<b v=\"\xC3\xA9\"/>\n\t<c/>\n</settings>\n");
  MXMLItem back(MString(""));
  back.LoadFromFile(Text(path));
  EXPECT_EQ(Dump(back), Dump(root));

  // Plain files load through the compressed reader too.
  MStdFileStream file(Text(path), MStdFileStream::kRead);
  MXMLItem viaCompressed(MString(""));
  viaCompressed.LoadCompressed(file);
  EXPECT_EQ(Dump(viaCompressed), Dump(root));

  const std::string packedPath = Home() + "/state.bin";
  root.SaveCompressedToFile(Text(packedPath), MString("utf-8"));
  MStdFileStream packed(Text(packedPath), MStdFileStream::kRead);
  MXMLItem unpacked(MString(""));
  unpacked.LoadCompressed(packed);
  EXPECT_EQ(Dump(unpacked), Dump(root));
}

TEST_F(MXMLFiles, FailuresLeaveFilesAndCallersIntact) {
  const std::string empty = WriteFile("empty.xml", "  \n");
  MXMLItem item(MString(""));
  EXPECT_EQ(MessageOf([&] { item.LoadFromFile(Text(empty)); }), "The XML does not contain any elements.");
  const std::string missing = Home() + "/missing.xml";
  // The code tells the failures apart: a missing file gives 257, one over its bound gives 256.
  EXPECT_EQ(xmltest::CodeOf([&] { item.LoadFromFile(Text(missing)); }), 257);

  // A file over its kind's bound is refused naming the file, and nothing
  // of it is taken.
  const std::string large = WriteFile("large.xml", "<large a=\"" + std::string(100, 'x') + "\"/>");
  MXMLItem within(MString("kept"));
  EXPECT_EQ(MessageOf([&] { LoadFileWithin(within, Text(large), 64); }),
            "File \"" + large + "\" exceeds the limit of 64 bytes.");
  EXPECT_EQ(xmltest::CodeOf([&] { LoadFileWithin(within, Text(large), 64); }), 256);
  EXPECT_EQ(Dump(within), "kept{}\"\"()");

  // A tree the writer refuses does not empty the file it would replace.
  const std::string kept = WriteFile("kept.xml", "<kept/>");
  MXMLItem bad(MString("bad name"));
  EXPECT_EQ(MessageOf([&] { bad.SaveToFile(Text(kept), false, MString("utf-8")); }), "Invalid XML name (bad name).");
  EXPECT_EQ(MessageOf([&] { bad.SaveCompressedToFile(Text(kept), MString("utf-8")); }), "Invalid XML name (bad name).");
  MXMLItem good(MString("good"));
  // This tree is valid and the unknown encoding alone makes the save fail, so the encoding too
  // must be checked before the file is touched. The wording of the message is left open.
  EXPECT_NE(MessageOf([&] { good.SaveToFile(Text(kept), false, MString("no-such-codec")); }), "");
  EXPECT_EQ(ReadFile(kept), "<kept/>");
}

TEST(MXMLClipboard, CopiesGoThroughTheClipboardInterface) {
  MXMLItem root(MString("Modulator"));
  root.SetAttribute(MString("Rate"), MString("0.25"));
  new MXMLItem(&root, MString("Shape"));
  // Expects that no provider is set yet, so it must run before SetProvider.
  EXPECT_EQ(MessageOf([&] { root.SaveToClipboard(7); }), "Error opening system clipboard. No clipboard is available.");

  MMemoryClipboard clipboard;
  MClipboard::SetProvider(&clipboard);
  root.SaveToClipboard(7);
  const std::vector<uint8_t> block = clipboard.GetData(7);
  EXPECT_EQ(std::string(block.begin(), block.end()),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Modulator Rate=\"0.25\">\n\t<Shape/>\n</Modulator>\n");
  MXMLItem back(MString(""));
  back.LoadFromClipboard(7);
  EXPECT_EQ(Dump(back), Dump(root));
  // Data is kept per format number: what was stored under 7 is not found under 8.
  EXPECT_EQ(MessageOf([&] { back.LoadFromClipboard(8); }),
            "No data present in clipboard. The clipboard holds no data of the format.");
  EXPECT_EQ(Dump(back), Dump(root)) << "a failed paste changes nothing";

  clipboard.SetData(9, reinterpret_cast<const uint8_t*>(" \n "), 3);
  EXPECT_EQ(MessageOf([&] { back.LoadFromClipboard(9); }), "The XML does not contain any elements.");
  // The provider is a plain pointer to a local object, so it has to be cleared before the
  // clipboard goes out of scope.
  MClipboard::SetProvider(nullptr);
}

TEST(MXMLHexDocuments, DocumentsInsideElements) {
  MXMLItem preset(MString("Preset"));
  BuildSettings(preset);
  preset.GetSubItemAt(0)->SetAttribute(MString("x"), Text("<&>"));
  // The flag given to ReadHexValue must match the one used for storing, as both are passed
  // separately.
  for (bool compress : {false, true}) {
    MXMLItem holder(MString("Slot"));
    holder.StoreDocumentAsHex(preset, compress);
    MMemoryStream document;
    holder.ReadHexValue(document, compress);
    MXMLItem back(MString(""));
    ASSERT_TRUE(back.Load(document));
    EXPECT_EQ(Dump(back), Dump(preset));
  }

  // The packed preset form: a compressed document kept as plain hex.
  MMemoryStream packed;
  preset.SaveCompressed(packed, MString("utf-8"));
  MXMLItem holder(MString("Packed"));
  // The bytes are already a zlib stream, so false keeps them from being compressed again, and
  // LoadCompressed does the inflating at the end. The whole stream is stored although the save
  // left its position at the end.
  holder.StoreAsHexValue(packed, false);
  MMemoryStream unpacked;
  holder.ReadHexValue(unpacked, false);
  MXMLItem back(MString(""));
  back.LoadCompressed(unpacked);
  EXPECT_EQ(Dump(back), Dump(preset));
}

}  // namespace
