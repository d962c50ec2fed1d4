#include "streams/MEncoding.h"
#include "streams/MMemoryStream.h"
#include "streams/StreamTestSupport.h"
#include "streams/module/MResourcePack.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using streams_test::ExpectFailure;
using streams_test::VectorStream;

const char kReadError[] = "Could not read required data from stream.";

std::string Text(const MString& text) { return ToUTF8String(text); }

void PutWord(std::vector<uint8_t>& out, uint32_t word) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

// A pack laid out by hand: header words, the index bytes, the blob.
std::vector<uint8_t> Pack(const std::string& index, const std::string& blob) {
  std::vector<uint8_t> out;
  PutWord(out, 0);
  PutWord(out, static_cast<uint32_t>(index.size()));
  PutWord(out, static_cast<uint32_t>(blob.size()));
  out.insert(out.end(), index.begin(), index.end());
  out.insert(out.end(), blob.begin(), blob.end());
  return out;
}

std::string Zlib(const std::string& text) {
  uLongf size = compressBound(text.size());
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                      text.size(), 9),
            Z_OK);
  out.resize(size);
  return out;
}

std::string Index(const std::string& resources) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><solution><resources>" + resources + "</resources></solution>";
}

std::string Read(MStream& stream) {
  std::string out;
  uint8_t piece[64];
  for (int32_t n; (n = stream.Read(piece, sizeof(piece))) > 0;) out.append(reinterpret_cast<char*>(piece), n);
  return out;
}

// Owns the bytes a pack is read from in place.
struct MemoryPack {
  explicit MemoryPack(std::vector<uint8_t> bytes) : bytes(std::move(bytes)) {
    source.AttachBuffer(this->bytes.data(), static_cast<int32_t>(this->bytes.size()));
  }
  std::vector<uint8_t> bytes;
  MMemoryStream source;
};

// A stream that cannot tell its size, as a socket or an inflater.
class UnsizedStream : public VectorStream {
 public:
  using VectorStream::VectorStream;
  int64_t GetSize() override { return MStream::GetSize(); }
};

const std::string kBlob = "0123456789abcdefghijklmnopqrstuvwxyz";

TEST(MResourcePackTest, LoadsInPlaceAndFindsIdsWithoutRegardToCase) {
  MemoryPack memory(Pack(Index("<resourceEq id=\"Eqeqpoint1\" offset=\"0\" size=\"4\"/>"
                               "<resourceEq id=\"Eqeqpoint\" offset=\"4\" size=\"6\"/>"
                               "<resource id=\"logo\" offset=\"10\" size=\"3\"/>"
                               "<resource id=\"LOGO\" offset=\"20\" size=\"2\"/>"
                               "<xresource id=\"mstyle\" filename=\"mstyle.qrf\"/>"),
                         kBlob));
  MResourcePack pack;
  pack.LoadFromMemory(memory.source);

  EXPECT_EQ(Text(pack.name), "solution");
  ASSERT_EQ(pack.GetEntryCount(), 4);
  EXPECT_FALSE(pack.IsBlobOwned());
  EXPECT_EQ(pack.GetBlob(), memory.bytes.data() + memory.bytes.size() - kBlob.size());

  MResourcePack::Entry* point = pack.FindResource(MString("eqeqpoint"));
  EXPECT_EQ(Text(point->id), "Eqeqpoint");
  EXPECT_EQ(Read(point->GetMemoryStream()), "456789");
  // The entry looks into the source's bytes; nothing was copied.
  point->data.Seek(0, MStream::kFromBeginning);
  EXPECT_EQ(point->data.GetCurrentData(), pack.GetBlob() + 4);
  EXPECT_EQ(Text(point->indexItem->name), "resourceEq");

  // The first of two equal ids wins, and a found entry comes back rewound.
  MResourcePack::Entry* logo = pack.FindResource(MString("Logo"));
  EXPECT_EQ(Read(logo->data), "abc");
  EXPECT_EQ(pack.FindResource(MString("logo")), logo);
  EXPECT_EQ(logo->data.GetPosition(), 0);

  ExpectFailure([&] { pack.FindResource(MString("mstyle")); }, 0, "Cannot find requested resource (mstyle).");
  ExpectFailure([&] { pack.FindResource(MString("Eqeqpoint10")); }, 0, "Cannot find requested resource (Eqeqpoint10).");
}

TEST(MResourcePackTest, OnlyChildrenOfResourcesNamedResourceDeclareResources) {
  MemoryPack memory(
      Pack("<solution><resource id=\"outside\" offset=\"0\" size=\"1\"/><resources>"
           "<resource id=\"a\" offset=\"0\" size=\"1\"/>"
           "<RESOURCEeq id=\"b\" offset=\"1\" size=\"1\"/>"
           "<ResourceAnything id=\"c\" offset=\"2\" size=\"1\"/>"
           "<resourc id=\"d\" offset=\"3\" size=\"1\"/>"
           "<xresource id=\"e\" offset=\"4\" size=\"1\"/>"
           "<group><resource id=\"f\" offset=\"5\" size=\"1\"/></group>"
           "</resources></solution>",
           kBlob));
  MResourcePack pack;
  pack.LoadFromMemory(memory.source);
  std::vector<std::string> ids;
  for (int32_t i = 0; i < pack.GetEntryCount(); ++i) ids.push_back(Text(pack.GetEntryAt(i)->id));
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c"}));
  // What declares nothing stays in the index.
  EXPECT_EQ(pack.GetRequiredSubItem(MString("resources"))->GetSubItemCount(), 6);
}

TEST(MResourcePackTest, PlainAndCompressedIndexesGiveTheSameEntries) {
  const std::string index = Index(
      "<resource id=\"one\" offset=\"12abc\" size=\"3\"/>"
      "<resource id=\"two\" offset=\"0\" size=\"0\" compressed=\"0\"/>");
  for (const std::string& stored : {index, Zlib(index)}) {
    MemoryPack memory(Pack(stored, kBlob));
    MResourcePack pack;
    pack.LoadFromMemory(memory.source);
    ASSERT_EQ(pack.GetEntryCount(), 2);
    EXPECT_EQ(Read(pack.FindResource(MString("one"))->GetMemoryStream()), "cde");  // offset 12
    EXPECT_EQ(pack.FindResource(MString("two"))->data.GetSize(), 0);
  }
}

TEST(MResourcePackTest, CompressedResourcesAreReadThroughTheInflater) {
  const std::string text = "a resource stored as a zlib stream, a resource stored as a zlib stream";
  const std::string compressed = Zlib(text);
  MemoryPack memory(Pack(Index("<resource id=\"style\" offset=\"0\" size=\"" + std::to_string(compressed.size()) +
                               "\" compressed=\"1\"/>"),
                         compressed));
  MResourcePack pack;
  pack.LoadFromMemory(memory.source);
  MResourcePack::Entry* entry = pack.FindResource(MString("style"));
  EXPECT_TRUE(entry->compressed);
  EXPECT_EQ(Read(entry->OpenForReading()), text);
  EXPECT_EQ(Read(entry->OpenForReading()), text);  // opened anew
  ExpectFailure([&] { entry->GetMemoryStream(); }, 0, "Attempt to attach compressed resource using memory-stream.");
}

TEST(MResourcePackTest, SaveThenLoadFromStreamKeepsEntriesAndBlob) {
  MemoryPack memory(Pack(Index("<resource id=\"logo\" offset=\"0\" size=\"10\"/>"
                               "<resourceEq id=\"Eqpeak\" offset=\"10\" size=\"26\" compressed=\"1\"/>"
                               "<xresource id=\"mstyle\" filename=\"mstyle.qrf\"/>"),
                         kBlob));
  MResourcePack original;
  original.LoadFromMemory(memory.source);

  VectorStream saved;
  original.Save(saved);
  const std::vector<uint8_t>& bytes = saved.Data();
  ASSERT_GT(bytes.size(), 12u + kBlob.size());
  auto word = [&](size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
  };
  EXPECT_EQ(word(0), 0u);
  EXPECT_EQ(word(4), bytes.size() - 12 - kBlob.size());
  EXPECT_EQ(word(8), kBlob.size());
  EXPECT_EQ(bytes[12], 0x78);  // the index is a zlib stream
  EXPECT_EQ(std::string(bytes.end() - kBlob.size(), bytes.end()), kBlob);

  MResourcePack copy;
  VectorStream source(bytes);
  copy.LoadFromStream(source);
  EXPECT_TRUE(copy.IsBlobOwned());
  ASSERT_EQ(copy.GetEntryCount(), original.GetEntryCount());
  for (int32_t i = 0; i < copy.GetEntryCount(); ++i) {
    MResourcePack::Entry* a = original.GetEntryAt(i);
    MResourcePack::Entry* b = copy.GetEntryAt(i);
    EXPECT_EQ(Text(b->id), Text(a->id));
    EXPECT_EQ(b->compressed, a->compressed);
    EXPECT_EQ(Text(b->indexItem->GetRequiredAttribute(MString("offset"))),
              Text(a->indexItem->GetRequiredAttribute(MString("offset"))));
    a->data.Seek(0, MStream::kFromBeginning);
    b->data.Seek(0, MStream::kFromBeginning);
    EXPECT_EQ(Read(b->data), Read(a->data));
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.GetBlob()), copy.GetBlobSize()), kBlob);
  EXPECT_NO_THROW(copy.GetRequiredSubItem(MString("resources"))->GetRequiredSubItem(MString("xresource")));

  // A pack built from scratch saves and loads the same way.
  MResourcePack built;
  built.name = MString("solution");
  MXMLItem* item = new MXMLItem(built.GetOrAddSubItem(MString("resources")), MString("resource"));
  item->SetAttribute(MString("id"), MString("x"));
  item->SetIntAttribute(MString("offset"), 1);
  item->SetIntAttribute(MString("size"), 2);
  built.SetBlob(reinterpret_cast<const uint8_t*>("abc"), 3);
  built.ReadIndex();
  VectorStream out;
  built.Save(out);
  MemoryPack reread(out.Data());
  MResourcePack loaded;
  loaded.LoadFromMemory(reread.source);
  EXPECT_EQ(Read(loaded.FindResource(MString("X"))->GetMemoryStream()), "bc");
}

// Every way a pack can point past its data, for both loaders: refused with
// the read error before anything is read or allocated from the bad sizes.
TEST(MResourcePackTest, RefusesHeadersAndEntriesOutsideTheData) {
  auto entry = [](const std::string& offset, const std::string& size) {
    return Index("<resource id=\"first\" offset=\"0\" size=\"1\"/><resource id=\"bad\" offset=\"" + offset +
                 "\" size=\"" + size + "\"/>");
  };
  std::vector<uint8_t> huge = Pack(Index(""), "");
  huge[8] = 0xFF;  // blob size 0xFFFFFFxx
  huge[9] = 0xFF;
  huge[10] = 0xFF;
  huge[11] = 0x7F;
  std::vector<uint8_t> longIndex = Pack(Index(""), kBlob);
  longIndex[4] += static_cast<uint8_t>(kBlob.size() + 1);
  std::vector<uint8_t> longBlob = Pack(Index(""), kBlob);
  longBlob[8] += 1;

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t entriesLeft;  // entries made before the bad one
  };
  const std::vector<Case> cases = {
      {"no header", {}, 0},
      {"header cut short", {0, 0, 0, 0, 5, 0, 0, 0, 0, 0}, 0},
      {"index beyond the data", longIndex, 0},
      {"blob beyond the data", longBlob, 0},
      {"blob size near 2 GB", huge, 0},
      {"entry past the blob's end", Pack(entry("30", "7"), kBlob), 1},
      {"entry starting past the end", Pack(entry("37", "0"), kBlob), 1},
      {"negative offset", Pack(entry("-4", "2"), kBlob), 1},
      {"negative size", Pack(entry("2", "-1"), kBlob), 1},
      {"offset beyond 32 bits", Pack(entry("4294967300", "1"), kBlob), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryPack memory(c.bytes);
    MResourcePack inPlace;
    ExpectFailure([&] { inPlace.LoadFromMemory(memory.source); }, 256, kReadError);
    EXPECT_EQ(inPlace.GetEntryCount(), c.entriesLeft);

    MResourcePack copied;
    VectorStream sized(c.bytes);
    ExpectFailure([&] { copied.LoadFromStream(sized); }, 256, kReadError);
    EXPECT_EQ(copied.GetEntryCount(), c.entriesLeft);
    UnsizedStream unsized(c.bytes);
    ExpectFailure([&] { copied.LoadFromStream(unsized); }, 256, kReadError);
  }
}

TEST(MResourcePackTest, MissingAttributesAndBadIndexesFailTheLoad) {
  MemoryPack memory(Pack(Index("<resource id=\"kept\" offset=\"0\" size=\"1\"/><resource id=\"x\" offset=\"0\"/>"
                               "<resource id=\"never\" offset=\"0\" size=\"1\"/>"),
                         kBlob));
  MResourcePack pack;
  ExpectFailure([&] { pack.LoadFromMemory(memory.source); }, 0, "Could not find required attribute (size).");
  ASSERT_EQ(pack.GetEntryCount(), 1);
  EXPECT_EQ(Text(pack.GetEntryAt(0)->id), "kept");

  MemoryPack noIndex(Pack("not xml at all", kBlob));
  EXPECT_THROW(pack.LoadFromMemory(noIndex.source), MException);
}

TEST(MResourcePackTest, ClearEmptiesEverythingButTheName) {
  MemoryPack memory(
      Pack("<solution version=\"1\">text<resources><resource id=\"a\" offset=\"0\" size=\"1\"/>"
           "</resources></solution>",
           kBlob));
  MResourcePack pack;
  pack.LoadFromMemory(memory.source);
  pack.Clear();
  EXPECT_EQ(pack.GetEntryCount(), 0);
  EXPECT_EQ(pack.GetAttributeCount(), 0);
  EXPECT_EQ(pack.GetSubItemCount(), 0);
  EXPECT_TRUE(pack.value.IsEmpty());
  EXPECT_EQ(pack.GetBlob(), nullptr);
  EXPECT_EQ(pack.GetBlobSize(), 0u);
  ExpectFailure([&] { pack.FindResource(MString("a")); }, 0, "Cannot find requested resource (a).");
}

}  // namespace
