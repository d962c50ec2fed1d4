/*
 * Drives preset packing end to end: a tree is parsed from text, its presets are packed in place
 * into hex-encoded zlib payloads, and the result is unpacked and compared with dumps of the plain
 * elements. Those dumps have to be taken before PackPresets runs, because it rewrites the elements
 * it packs. Inflate decodes payloads with zlib alone, so a matching mistake in packing and
 * unpacking cannot hide. The remaining tests cover the order in which presets are collected from
 * folders and the captions made from their names.
 */
#include "PresetTestTools.h"
#include "foundation/ExpectMException.h"
#include "presets/MPresetPacking.h"

#include <gtest/gtest.h>
#include <string>
#include <zlib.h>

using presettest::Dump;
using presettest::Parse;
using presettest::U8;

namespace {

// Hex digits to bytes and inflated, without the framework's streams.
std::string Inflate(const std::string& hex) {
  std::string bytes;
  // Each pair of digits becomes one byte, so "78DA" gives 0x78 and 0xDA; the bound i + 1 drops an
  // unpaired last digit. stoi stops quietly at a foreign second character ("1G" gives 1), so the
  // caller checks the digits itself.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
  EXPECT_GE(bytes.size(), 2u);
  // Level 9 deflate announces itself in the second header byte.
  EXPECT_EQ(uint8_t(bytes[0]), 0x78);
  EXPECT_EQ(uint8_t(bytes[1]), 0xDA);
  // The buffer holds 64 KiB. A larger document would make uncompress return an error instead of
  // Z_OK, so kTree has to stay small.
  std::string out(1 << 16, '\0');
  uLongf size = uLongf(out.size());
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                       uLong(bytes.size())),
            Z_OK);
  // uncompress took size as the capacity and left the real length in it; without the resize the
  // string would keep its trailing zero bytes.
  out.resize(size);
  return out;
}

// A carries attributes, a child and text, B sits inside a folder, and C is already marked
// compressed with a short payload that is easy to recognise if it was left alone.
const char kTree[] =
    "<root>"
    "<preset name=\"A\" ExchangeIndex=\"4\" x=\"1\"><LFO1 rate=\"2\"/>text</preset>"
    "<Directory Name=\"X\"><preset name=\"B\"><inner/></preset></Directory>"
    "<preset name=\"C\" compressed=\"1\">00</preset>"
    "</root>";

TEST(PackPresets, PacksNamedPresetsIntoTheirPayload) {
  auto root = Parse(kTree);
  const std::string plainA = Dump(*root->GetSubItemAt(0));
  const std::string plainB = Dump(*root->GetSubItemAt(1)->GetSubItemAt(0));

  EXPECT_EQ(PackPresets(*root), 2);  // C is packed already

  MXMLItem* a = root->GetSubItemAt(0);
  // Only name and compressed stay outside; ExchangeIndex, x, the LFO1 child and the text have
  // moved into the payload.
  ASSERT_EQ(a->GetAttributeCount(), 2);
  EXPECT_EQ(U8(a->GetAttributeOrDefault("name", "")), "A");
  EXPECT_EQ(U8(a->GetAttributeOrDefault("compressed", "")), "1");
  EXPECT_EQ(a->GetSubItemCount(), 0);
  const std::string hex = U8(a->value);
  EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  // Two digits stand for each byte, so an odd length would mean a cut payload.
  EXPECT_EQ(hex.size() % 2, 0u);

  // The payload is the whole plain element as a compact utf-8 document.
  const std::string document = Inflate(hex);
  // rfind with start position 0 can match only at the very beginning, which makes this a prefix
  // test.
  EXPECT_EQ(document.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << document;
  EXPECT_EQ(document.find('\t'), std::string::npos) << document;  // not indented
  EXPECT_EQ(Dump(*Parse(document)), plainA);

  // B shows two things at once: packing goes down into Directory elements, and UnpackPreset
  // restores what the packing took away.
  MXMLItem unpacked{MString()};
  UnpackPreset(*root->GetSubItemAt(1)->GetSubItemAt(0), unpacked);
  EXPECT_EQ(Dump(unpacked), plainB);
  EXPECT_EQ(U8(root->GetSubItemAt(2)->value), "00");
}

TEST(PackPresets, StopsAtTheFirstPresetWithoutName) {
  auto first = Parse("<r><preset a=\"1\"/><preset name=\"B\"/></r>");
  // The nameless preset comes first, so B after it must stay plain.
  EXPECT_EQ(PackPresets(*first), 0);
  EXPECT_FALSE(HasPresetAttribute(*first->GetSubItemAt(1), "compressed"));

  auto third = Parse(
      "<r><preset name=\"A\"/><Directory Name=\"d\"><preset name=\"B\"/></Directory>"
      "<preset/><preset name=\"D\"/></r>");
  // A and the nested B are packed before the nameless preset is met and D is not. The result is
  // still 0, not 2, so a return of 0 does not mean that the tree is unchanged.
  EXPECT_EQ(PackPresets(*third), 0);
  EXPECT_TRUE(HasPresetAttribute(*third->GetSubItemAt(0), "compressed"));
  EXPECT_TRUE(HasPresetAttribute(*third->GetSubItemAt(1)->GetSubItemAt(0), "compressed"));
  EXPECT_FALSE(HasPresetAttribute(*third->GetSubItemAt(3), "compressed"));
}

TEST(PackPresets, SecondPassPacksNothingAndRepackingKeepsThePayload) {
  auto root = Parse("<r><Preset NAME=\"A\" k=\"v\"><c/></Preset></r>");  // names without case
  EXPECT_EQ(PackPresets(*root), 1);
  const std::string payload = U8(root->GetSubItemAt(0)->value);
  EXPECT_EQ(PackPresets(*root), 0);
  EXPECT_EQ(U8(root->GetSubItemAt(0)->value), payload);

  // Unpacking and packing again must give the same digits, which holds only if unpacking loses
  // nothing and the order of attributes and children is kept.
  MXMLItem plain{MString()};
  UnpackPreset(*root->GetSubItemAt(0), plain);
  MXMLItem again(MString("r"));
  // Building the item with a parent puts it into that tree, where PackPresets finds it; the
  // pointer is kept only to read the new payload.
  MXMLItem* copy = new MXMLItem(&again, plain.name);
  copy->Assign(plain);
  EXPECT_EQ(PackPresets(again), 1);
  EXPECT_EQ(U8(copy->value), payload);
}

TEST(UnpackPreset, OddDigitIgnoredAndForeignCharacterRefused) {
  auto root = Parse("<r><preset name=\"A\" x=\"1\"/></r>");
  const std::string plain = Dump(*root->GetSubItemAt(0));
  PackPresets(*root);
  MXMLItem* packed = root->GetSubItemAt(0);
  // The valid digits are kept aside so that each damaged payload below differs from them in one
  // way only.
  const MString digits = packed->value;

  packed->value = digits + "7";
  MXMLItem odd{MString()};
  UnpackPreset(*packed, odd);
  EXPECT_EQ(Dump(odd), plain);

  std::string bad = U8(digits);
  // Index 4 is the first digit of the third byte, so the two header bytes stay valid and the
  // length stays even.
  bad[4] = 'G';
  packed->value = xmltest::Text(bad);
  MXMLItem target{MString()};
  // The exact message shows that the digit conversion refused the payload, not a later step.
  EXPECT_MEXCEPTION(UnpackPreset(*packed, target), "Invalid character to be converted to a number.");

  // Not zlib and not XML either: the reader's failure, no result.
  packed->value = "00112233";
  EXPECT_THROW(UnpackPreset(*packed, target), MException);
}

TEST(UnpackPreset, PlainPresetIsCopiedAndSourceKept) {
  auto root = Parse("<r><preset name=\"A\" v=\"2\">t<c d=\"1\"/></preset></r>");
  const std::string before = Dump(*root);
  // The target begins with a name of its own; the equal dumps below show that the name is replaced
  // too.
  MXMLItem target(MString("other"));
  UnpackPreset(*root->GetSubItemAt(0), target);
  EXPECT_EQ(Dump(target), Dump(*root->GetSubItemAt(0)));
  EXPECT_EQ(Dump(*root), before);
}

TEST(CollectPresetItems, FolderByFolderDepthFirst) {
  auto root = Parse(
      "<r><preset name=\"A\"/>"
      "<Directory Name=\"X\"><preset name=\"B\"/><Directory Name=\"Y\"><preset name=\"C\"/></Directory></Directory>"
      "<other><preset name=\"hidden\"/></other>"
      "<preset name=\"D\"/>"
      "<DIRECTORY Name=\"Randomizer\"><PRESET name=\"E\"/></DIRECTORY></r>");
  MPresetItemList list;
  CollectPresetItems(*root, list);
  std::string order;
  for (MXMLItem* item : list) order += U8(item->GetAttributeOrDefault("name", "?"));
  // The top-level presets A and D come before those of any folder, then X gives B, its subfolder Y
  // gives C, and Randomizer gives E. Document order would be ABCDE. The preset under "other" is
  // missing because only Directory elements are entered.
  EXPECT_EQ(order, "ADBCE");
}

TEST(GetPresetCaption, NamesEmptyNamesAndUnnamed) {
  auto root = Parse("<r><preset name=\"Lead\"/><preset name=\"\"/><preset value=\"FF0000FF\"/></r>");
  MContentRef caption;
  ASSERT_TRUE(GetPresetCaption(*root->GetSubItemAt(0), caption));
  EXPECT_EQ(U8(caption.GetData().GetText()), "Lead");
  EXPECT_EQ(caption.GetData().textFlags, 24);
  ASSERT_TRUE(GetPresetCaption(*root->GetSubItemAt(1), caption));
  // An empty name still counts as a name and gets a substitute text, whereas a missing one makes
  // the call return false below.
  EXPECT_EQ(U8(caption.GetData().GetText()), "Unnamed preset");
  MContentRef kept = MContentRef::FromText("kept", 0);
  // The second reference raises the count to 2, so replacing the content of "kept" would show
  // below even if the text were equal.
  MContentRef same = kept;
  EXPECT_FALSE(GetPresetCaption(*root->GetSubItemAt(2), kept));
  EXPECT_EQ(U8(kept.GetData().GetText()), "kept");
  EXPECT_EQ(kept.GetRefCount(), 2);  // still the very same content
}

}  // namespace
