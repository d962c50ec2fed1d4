#include "streams/module/MFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "streams/MEncoding.h"
#include "streams/StreamTestSupport.h"
#include "support/TempHome.h"

namespace {

using streams_test::ExpectFailure;

std::string Text(const MString& text) { return ToUTF8String(text); }
MString Path(const std::string& text) { return FromUTF8String(text); }

class MFileTest : public vellisant::test::TempHome {
 protected:
  std::string Name(const std::string& relative) const { return Home() + "/" + relative; }
  bool IsDir(const std::string& relative) const { return std::filesystem::is_directory(Name(relative)); }
  bool IsFile(const std::string& relative) const { return std::filesystem::is_regular_file(Name(relative)); }
};

TEST_F(MFileTest, SystemFoldersFollowTheUsersXdgFolders) {
  EXPECT_EQ(Text(MFile::GetSystemPath(MFile::kUserData)), Home() + "/.local/share/Quorvane");
  EXPECT_EQ(Text(MFile::GetSystemPath(MFile::kUserDocuments)), Home() + "/Documents");
  EXPECT_EQ(Text(MFile::GetSystemPath(MFile::kDocuments)), Home() + "/Documents");
  EXPECT_EQ(Text(MFile::GetSystemPath(MFile::kUser)), Home());
  EXPECT_EQ(Text(MFile::GetSystemPath(MFile::kTemp)), Home() + "/tmp");
  EXPECT_EQ(Text(MFile::GetSystemPath(MFile::kUserDesktop)), Home() + "/Desktop");

  WriteFile(".config/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Papers/\"\n");
  EXPECT_EQ(Text(MFile::GetSystemPath(MFile::kUserDocuments)), Home() + "/Papers");
  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(Text(MFile::GetSystemPath(MFile::kUserData)), Home() + "/.local/share/Quorvane");

  for (int32_t kind = 0; kind < 16; ++kind) {
    std::string path = Text(MFile::GetSystemPath(kind));
    ASSERT_FALSE(path.empty()) << kind;
    EXPECT_EQ(path[0], '/') << kind;
    EXPECT_TRUE(path.size() == 1 || path.back() != '/') << kind;
  }
  ExpectFailure([] { MFile::GetSystemPath(16); }, 0, "Could not retrieve system path.");
  ExpectFailure([] { MFile::GetSystemPath(-1); }, 0, "Could not retrieve system path.");
}

TEST_F(MFileTest, ExistenceTests) {
  std::string file = WriteFile("a/file.txt", "x");
  EXPECT_TRUE(MFile::Exists(MString()));
  EXPECT_TRUE(MFile::IsFolder(MString()));
  EXPECT_TRUE(MFile::Exists(Path(file)));
  EXPECT_FALSE(MFile::IsFolder(Path(file)));
  EXPECT_FALSE(MFile::DirectoryExists(Path(file)));
  EXPECT_TRUE(MFile::IsFolder(Path(Name("a"))));
  EXPECT_TRUE(MFile::DirectoryExists(Path(Name("a"))));
  EXPECT_FALSE(MFile::Exists(Path(Name("none"))));
  EXPECT_FALSE(MFile::IsFolder(Path(Name("A"))));  // names are case-sensitive
}

TEST_F(MFileTest, CreatePathMakesEveryMissingFolder) {
  ASSERT_EQ(::mkdir(Name("one").c_str(), 0755), 0);
  MFile::CreatePath(Path(Name("one/two/three")));
  EXPECT_TRUE(IsDir("one/two/three"));
  MFile::CreatePath(Path(Name("one/two/three")));  // exists: nothing to do
  MFile::CreateFolder(Path(Name("one")));

  std::string file = WriteFile("blocker", "x");
  // The prefix that could not be made is named.
  ExpectFailure([&] { MFile::CreatePath(Path(file + "/sub")); }, 0,
                "Could not create path \"" + file + "\". " + std::strerror(EEXIST));
}

TEST_F(MFileTest, RenameNeverReplacesAnExistingTarget) {
  std::string a = WriteFile("a.xml", "first");
  std::string b = WriteFile("b.xml", "second");
  MFile::RenameFile(Path(a), Path(a));  // the same text: nothing happens
  ExpectFailure([&] { MFile::RenameFile(Path(a), Path(b)); }, 0,
                "Could not rename file \"" + a + "\" to \"" + b + "\". " + std::strerror(EEXIST));
  EXPECT_EQ(ReadFile(b), "second");
  EXPECT_EQ(ReadFile(a), "first");

  // Case-only difference: a different name on this file system.
  std::string upper = WriteFile("A.xml", "upper");
  ExpectFailure([&] { MFile::RenameFile(Path(a), Path(upper)); }, 0,
                "Could not rename file \"" + a + "\" to \"" + upper + "\". " + std::strerror(EEXIST));

  // Accents are not reduced: "é" and "e" are different names.
  std::string accented = WriteFile("caf\xC3\xA9.xml", "accent");
  std::string plain = Name("cafe.xml");
  MFile::RenameFile(Path(accented), Path(plain));
  EXPECT_EQ(ReadFile(plain), "accent");
  EXPECT_FALSE(MFile::Exists(Path(accented)));

  // Folders move too.
  ASSERT_EQ(::mkdir(Name("folder").c_str(), 0755), 0);
  MFile::RenameFile(Path(Name("folder")), Path(Name("moved")));
  EXPECT_TRUE(IsDir("moved"));
}

TEST_F(MFileTest, DeleteAndRemoveNameThePathAndTheSystemsReason) {
  std::string file = WriteFile("gone.txt", "x");
  MFile::DeleteFile(Path(file));
  EXPECT_FALSE(IsFile("gone.txt"));
  ExpectFailure([&] { MFile::DeleteFile(Path(file)); }, 0,
                "Could not delete file \"" + file + "\". " + std::strerror(ENOENT));

  WriteFile("full/inside.txt", "x");
  ExpectFailure([&] { MFile::RemoveFolder(Path(Name("full"))); }, 0,
                "Could not remove directory \"" + Name("full") + "\". " + std::strerror(ENOTEMPTY));
  MFile::DeleteFile(Path(Name("full/inside.txt")));
  MFile::RemoveFolder(Path(Name("full")));
  EXPECT_FALSE(IsDir("full"));
}

}  // namespace
