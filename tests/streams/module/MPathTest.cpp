/*
 * Checks the path functions as plain text operations through a table, then checks relative paths
 * against the real current folder. Each table row names an operation, which Apply turns into one
 * call whose result is compared as UTF-8. The current-folder tests need a fixture of their own,
 * because they change a setting of the whole process and must put it back.
 */
#include "streams/MEncoding.h"
#include "streams/module/MFile.h"
#include "streams/module/MPath.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

std::string Text(const MString& text) { return ToUTF8String(text); }
MString Path(const std::string& text) { return FromUTF8String(text); }

// Operations with one argument ignore b, and their rows leave it empty.
struct PathCase {
  const char* operation;
  const char* a;
  const char* b;
  const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PathCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const PathCase& c, std::ostream* out) { *out << c.operation << "(" << c.a << ", " << c.b << ")"; }

class PathTable : public ::testing::TestWithParam<PathCase> {};

std::string Apply(const PathCase& c) {
  std::string op = c.operation;
  if (op == "Normalize") return Text(MFile::NormalizePath(Path(c.a)));
  if (op == "Join") return Text(JoinPath(Path(c.a), Path(c.b)));
  if (op == "Relative") return Text(MFile::GetRelativePath(Path(c.a), Path(c.b)));
  if (op == "Folder") return Text(GetFolderOfPath(Path(c.a)));
  if (op == "FileName") return Text(GetFileNameOfPath(Path(c.a)));
  if (op == "BaseName") return Text(GetBaseNameOfPath(Path(c.a)));
  if (op == "Extension") return Text(MFile::GetExtension(Path(c.a)));
  if (op == "ReplaceExtension") return Text(ReplaceExtension(Path(c.a), Path(c.b)));
  if (op == "Stored") return Text(MFile::ConvertStoredPath(Path(c.a)));
  // The empty result alone would not expose a misspelt operation, since several rows expect an
  // empty string.
  ADD_FAILURE() << "unknown operation " << op;
  return "";
}

TEST_P(PathTable, GivesTheNormalForm) { EXPECT_EQ(Apply(GetParam()), GetParam().expected); }

// Join lets leading ".." steps of b remove names from the end of a: "/a/b" with "../../c" loses b,
// then a, and gives "/c". A ".." already at the end of a is not a name to remove, so "../x/.."
// with "../y" keeps them all. Relative climbs from b to the shared part: from "/a/b/c" to "/a/x"
// takes two steps up, then x. For base names and extensions only a dot in the last part counts.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathTable,
    ::testing::Values(
        PathCase{"Normalize", "", "", ""}, PathCase{"Normalize", "/Dir/Sub/", "", "/Dir/Sub"},
        PathCase{"Normalize", "/", "", "/"}, PathCase{"Normalize", "/a/../b", "", "/a/../b"},  // steps stay as they are
        PathCase{"Normalize", "/a//b", "", "/a//b"}, PathCase{"Normalize", "/Case/Kept", "", "/Case/Kept"},
        PathCase{"Normalize", "/a\\b", "", "/a\\b"},  // a backslash is a name character here
        PathCase{"Stored", "Factory\\Bass\\x.xml", "", "Factory/Bass/x.xml"}, PathCase{"Join", "/a/", "/b", "/a/b"},
        PathCase{"Join", "/a/b", "../c", "/a/c"}, PathCase{"Join", "/a/b", "../../c", "/c"},
        PathCase{"Join", "", "x", "x"}, PathCase{"Join", "/x", "", "/x"}, PathCase{"Join", "..", "..", "../.."},
        PathCase{"Join", "a", "../b", "b"}, PathCase{"Join", "/a/b", "..", "/a/"},
        PathCase{"Join", "../x/..", "../y", "../x/../../y"}, PathCase{"Relative", "/A/b/c.txt", "/A", "b/c.txt"},
        PathCase{"Relative", "/a/x", "/a/b/c", "../../x"},
        PathCase{"Relative", "/x/y", "/z", "../x/y"},  // the root is shared
        PathCase{"Relative", "/A/b", "/a", "../A/b"},  // case matters
        PathCase{"Relative", "/a/b", "/a/b", ""}, PathCase{"Relative", "rel/x", "/a", "rel/x"},
        PathCase{"Folder", "file.txt", "", ""}, PathCase{"Folder", "/a/b/file.txt", "", "/a/b"},
        PathCase{"Folder", "/file.txt", "", "/"}, PathCase{"Folder", "/", "", ""},
        PathCase{"FileName", "file.txt", "", "file.txt"}, PathCase{"FileName", "/a/b\\c.txt", "", "b\\c.txt"},
        PathCase{"FileName", "/a/", "", ""}, PathCase{"BaseName", "/a/archive.tar.gz", "", "archive.tar"},
        PathCase{"BaseName", ".profile", "", ""}, PathCase{"BaseName", "/a.b/noext", "", "noext"},
        PathCase{"Extension", "/a/archive.tar.gz", "", "gz"}, PathCase{"Extension", "/a.b/noext", "", ""},
        PathCase{"Extension", "/x/Sample.WAV", "", "WAV"},
        PathCase{"ReplaceExtension", "/x/Lib.so", "qrf", "/x/Lib.qrf"},
        PathCase{"ReplaceExtension", "/x.y/Lib", "qrf", "/x.y/Lib.qrf"},
        PathCase{"ReplaceExtension", "Lib", "qrf", "Lib.qrf"}));

class MPathCurrentFolderTest : public vellisant::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // With a null buffer getcwd allocates the result, so it is copied into the string and then
    // freed. This has to happen before the chdir below.
    char* saved = ::getcwd(nullptr, 0);
    saved_ = saved;
    std::free(saved);
    ASSERT_EQ(::chdir(Home().c_str()), 0);
  }
  void TearDown() override {
    // Goes back before TempHome's own TearDown, so that the process no longer stands in the
    // temporary home by then.
    EXPECT_EQ(::chdir(saved_.c_str()), 0);
    TempHome::TearDown();
  }
  std::string saved_;
};

TEST_F(MPathCurrentFolderTest, RelativePathsAreJoinedToTheCurrentFolder) {
  // getcwd reports a path without symbolic links, so the home folder is resolved the same way
  // before the two are compared.
  char* real = ::realpath(Home().c_str(), nullptr);
  std::string home = real;
  std::free(real);
  EXPECT_EQ(Text(MFile::GetCurrentDirectory()), home);
  EXPECT_EQ(Text(MFile::NormalizePath(Path("sub/file.txt"))), home + "/sub/file.txt");
  // The trailing slash is dropped from a relative path too, after it is joined to the current
  // folder.
  EXPECT_EQ(Text(MFile::NormalizePath(Path("sub/"))), home + "/sub");
}

}  // namespace
