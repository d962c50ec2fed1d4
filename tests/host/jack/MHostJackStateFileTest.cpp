// The JACK client's state file: written through a temporary file, read
// back whole, and every other file refused for what it is.

#include "host/jack/MHostJackStateFile.h"
#include "support/HostileFiles.h"
#include "support/TempHome.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using vellisant::test::TempHome;
using Read = MHostJackStateFile::Read;

class MHostJackStateFileTest : public TempHome {
 protected:
  std::string Path() const { return Home() + "/client.state"; }
  void Write(const std::vector<uint8_t>& bytes) const {
    std::ofstream out(Path(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  const std::vector<uint8_t> document{0x78, 0xDA, 1, 2, 3, 4, 5, 6, 7};
};

TEST_F(MHostJackStateFileTest, ASavedDocumentReadsBackAndLeavesNoTemporaryFile) {
  std::string why;
  ASSERT_TRUE(MHostJackStateFile::Save(Path(), document.data(), document.size(), why)) << why;
  std::vector<uint8_t> read;
  EXPECT_EQ(MHostJackStateFile::Load(Path(), read, why), Read::kLoaded) << why;
  EXPECT_EQ(read, document);
  // The header: the mark, version 1, the length and zlib's CRC-32 of the
  // document, each little-endian.
  const std::vector<uint8_t> bytes = MHostJackStateFile::Encode(document.data(), document.size());
  ASSERT_EQ(bytes.size(), MHostJackStateFile::kHeaderBytes + document.size());
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "VLSJACK1");
  EXPECT_EQ(bytes[8], 1);
  EXPECT_EQ(bytes[12], document.size());
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Home())) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);
  // A second save replaces the first.
  const std::vector<uint8_t> other{9, 8, 7};
  ASSERT_TRUE(MHostJackStateFile::Save(Path(), other.data(), other.size(), why)) << why;
  EXPECT_EQ(MHostJackStateFile::Load(Path(), read, why), Read::kLoaded);
  EXPECT_EQ(read, other);
}

TEST_F(MHostJackStateFileTest, EveryOtherFileIsRefusedForWhatItIs) {
  const std::vector<uint8_t> good = MHostJackStateFile::Encode(document.data(), document.size());
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    Read expected;
  };
  std::vector<Case> cases = {
      {"empty", {}, Read::kNotOurs},
      {"another program's", {'<', '?', 'x', 'm', 'l', ' ', 'v', 'e', 'r', 's', 'i', 'o', 'n'}, Read::kNotOurs},
      {"the mark alone", std::vector<uint8_t>(good.begin(), good.begin() + 8), Read::kDamaged},
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), Read::kDamaged},
      {"one byte more", good, Read::kDamaged},
      {"a byte changed", good, Read::kDamaged},
      {"version 0", good, Read::kDamaged},
      {"a newer version", good, Read::kNewer},
  };
  cases[4].bytes.push_back(0);
  cases[5].bytes[MHostJackStateFile::kHeaderBytes + 2] ^= 1;
  cases[6].bytes[8] = 0;
  cases[7].bytes[8] = MHostJackStateFile::kVersion + 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.bytes);
    std::vector<uint8_t> read{1};
    std::string why;
    EXPECT_EQ(MHostJackStateFile::Load(Path(), read, why), c.expected);
    EXPECT_TRUE(read.empty());
    EXPECT_NE(why.find(Path()), std::string::npos) << why;
  }
  std::vector<uint8_t> read;
  std::string why;
  std::filesystem::remove(Path());
  EXPECT_EQ(MHostJackStateFile::Load(Path(), read, why), Read::kMissing);
  // A folder where the file should be cannot be read.
  std::filesystem::create_directory(Path());
  EXPECT_EQ(MHostJackStateFile::Load(Path(), read, why), Read::kUnreadable);
  std::filesystem::remove(Path());
  // A FIFO (its open would wait for a writer, signals held off meanwhile)
  // and a device are refused at once, by name.
  using vellisant::test::HostileFile;
  for (HostileFile kind : {HostileFile::kFifo, HostileFile::kZeroDevice}) {
    SCOPED_TRACE(vellisant::test::NameOf(kind));
    vellisant::test::MakeHostileFile(Path(), kind);
    vellisant::test::ExpectEndsWithin(Path(), [&] {
      why.clear();
      EXPECT_EQ(MHostJackStateFile::Load(Path(), read, why), Read::kUnreadable);
      EXPECT_EQ(why, Path() + ": is not a regular file");
    });
  }
}

TEST_F(MHostJackStateFileTest, AFailedSaveLeavesWhatWasThereAndNoTemporaryFile) {
  // The rename fails (a folder with a file in it is where the file should
  // go, which even root cannot replace): what was there stays, and the
  // temporary file goes.
  std::filesystem::create_directory(Path());
  std::ofstream(Path() + "/kept") << "kept";
  std::string why;
  EXPECT_FALSE(MHostJackStateFile::Save(Path(), document.data(), document.size(), why));
  EXPECT_NE(why.find(Path()), std::string::npos) << why;
  EXPECT_TRUE(std::filesystem::is_directory(Path()));
  EXPECT_TRUE(std::filesystem::exists(Path() + "/kept"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Home())) ++entries;
  EXPECT_EQ(entries, 2u);  // the folder and TempHome's tmp
  // No folder to put it in: refused before anything is written.
  EXPECT_FALSE(MHostJackStateFile::Save(Home() + "/missing/client.state", document.data(), document.size(), why));
}

// At the start the program removes what killed saves left beside its file,
// named as a save names them, and nothing else: not a name of another
// length or alphabet, not another file's, not a folder, not a link (nor
// what it points to), and not the temporary file of a save still running
// (held locked, as Save holds its own).
TEST_F(MHostJackStateFileTest, StaleTemporariesOfTheFileAloneAreRemoved) {
  const std::string dir = Home() + "/states";
  std::filesystem::create_directory(dir);
  const std::string path = dir + "/client.state";
  std::ofstream(path) << "kept";
  const std::vector<std::string> stale = {"client.state.a1B2c3", "client.state.XXXXXX", "client.state.000000"};
  const std::vector<std::string> kept = {"client.state",
                                         "client.state.a1B2c",
                                         "client.state.a1B2c3d",
                                         "client.state.a1-2c3",
                                         "client.state.a1B2c3.bak",
                                         "other.state.a1B2c3",
                                         "lient.state.a1B2c3",
                                         "xclient.state.a1B2c3",
                                         "client.stateXa1B2c3",
                                         "client.state.running",
                                         "outside"};
  for (const std::string& name : stale) std::ofstream(dir + "/" + name) << "part of a save";
  for (const std::string& name : kept)
    if (name != "client.state") std::ofstream(dir + "/" + name) << "another file";
  std::filesystem::create_directory(dir + "/client.state.folder");
  std::filesystem::create_symlink(dir + "/outside", dir + "/client.state.linked");
  // A save under way in another program holds its temporary file locked.
  const int running = ::open((dir + "/client.state.runnin").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  ASSERT_GE(running, 0);
  ASSERT_EQ(::flock(running, LOCK_EX), 0);

  EXPECT_EQ(MHostJackStateFile::RemoveStaleTemporaries(path), int32_t(stale.size()));
  ::close(running);
  for (const std::string& name : stale) EXPECT_FALSE(std::filesystem::exists(dir + "/" + name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(dir + "/" + name)) << name;
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/client.state.folder"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/client.state.linked"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/client.state.runnin"));
  EXPECT_EQ(MHostJackStateFile::RemoveStaleTemporaries(path), 1);  // the save's, once it ended
  // A folder that is not there.
  EXPECT_EQ(MHostJackStateFile::RemoveStaleTemporaries(Home() + "/missing/client.state"), 0);
}

}  // namespace
