/*
 * Checks MFile's work on real files and folders, its system paths, its starting of programs, and
 * its preparation of web and mail addresses. The file tests run inside the temporary home folder
 * that TempHome provides; MFileListingTest adds a fixed tree to it for the listing and deleting
 * tests. Expected messages are put together from the path and the system's own error text, so a
 * failure must name both the right path and the right reason.
 */
#include "streams/MEncoding.h"
#include "streams/StreamTestSupport.h"
#include "streams/module/MFile.h"
#include "streams/module/MPath.h"
#include "support/MStringPrinting.h"
#include "support/TempHome.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using streams_test::ExpectFailure;

std::string Text(const MString& text) { return ToUTF8String(text); }
MString Path(const std::string& text) { return FromUTF8String(text); }

// Turns names relative to the temporary home into full paths. IsDir and IsFile ask
// std::filesystem, so a result of MFile is not checked with MFile itself.
class MFileTest : public vellisant::test::TempHome {
 protected:
  std::string Name(const std::string& relative) const { return Home() + "/" + relative; }
  bool IsDir(const std::string& relative) const { return std::filesystem::is_directory(Name(relative)); }
  bool IsFile(const std::string& relative) const { return std::filesystem::is_regular_file(Name(relative)); }
};

TEST_F(MFileTest, SystemFoldersFollowTheUsersXdgFolders) {
  EXPECT_EQ(Text(MFile::GetSystemPath(MFile::kUserData)), Home() + "/.config/Quorvane");
  EXPECT_EQ(Text(MFile::GetSystemPath(MFile::kUserDocuments)), Home() + "/Documents");
  EXPECT_EQ(Text(MFile::GetSystemPath(MFile::kDocuments)), Home() + "/Documents");
  EXPECT_EQ(Text(MFile::GetSystemPath(MFile::kUser)), Home());
  EXPECT_EQ(Text(MFile::GetSystemPath(MFile::kTemp)), Home() + "/tmp");
  EXPECT_EQ(Text(MFile::GetSystemPath(MFile::kUserDesktop)), Home() + "/Desktop");

  ::setenv("XDG_DOCUMENTS_DIR", (Home() + "/Papers/").c_str(), 1);
  // The slash at the end of the variable is dropped, so callers can append "/" and a name without
  // doubling it.
  EXPECT_EQ(Text(MFile::GetSystemPath(MFile::kUserDocuments)), Home() + "/Papers");
  ::unsetenv("XDG_DOCUMENTS_DIR");
  const char* savedDirs = std::getenv("XDG_DATA_DIRS");
  // Copied into a string because setenv may invalidate the pointer that getenv returned. A null
  // pointer is remembered separately, as an unset variable must be unset again and not left empty.
  std::string saved = savedDirs != nullptr ? savedDirs : "";
  ::setenv("XDG_DATA_DIRS", "/srv/share/:/usr/share", 1);
  // The first entry of the colon-separated list is used, without its slash at the end.
  EXPECT_EQ(Text(MFile::GetSystemPath(MFile::kData)), "/srv/share/Quorvane");
  if (savedDirs != nullptr) {
    ::setenv("XDG_DATA_DIRS", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_DIRS");
  }
  ::setenv("XDG_CONFIG_HOME", (Home() + "/settings/").c_str(), 1);
  EXPECT_EQ(Text(MFile::GetSystemPath(MFile::kUserData)), Home() + "/settings/Quorvane");
  ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  // A relative value is ignored as if the variable were not set, so the default below the home
  // folder applies.
  EXPECT_EQ(Text(MFile::GetSystemPath(MFile::kUserData)), Home() + "/.config/Quorvane");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(Text(MFile::GetSystemPath(MFile::kUserData)), Home() + "/.config/Quorvane");

  // Programs and start menus name no folder here; the rest are absolute.
  const std::vector<int32_t> refused = {MFile::kProgramFiles,
                                        MFile::kComponents,
                                        MFile::kStartMenu,
                                        MFile::kUserStartMenu,
                                        MFile::kStartMenuPrograms,
                                        MFile::kUserStartMenuPrograms,
                                        16,
                                        -1};
  // The loop starts and ends one step outside the accepted kinds, so -1 and 16 must be refused
  // like the folders that have no counterpart here.
  for (int32_t kind = -1; kind <= 16; ++kind) {
    if (std::find(refused.begin(), refused.end(), kind) != refused.end()) {
      ExpectFailure([kind] { MFile::GetSystemPath(kind); }, 0, "Could not retrieve system path.");
      continue;
    }
    std::string path = Text(MFile::GetSystemPath(kind));
    ASSERT_FALSE(path.empty()) << kind;
    EXPECT_EQ(path[0], '/') << kind;
    // The root is the one path that may end in a slash.
    EXPECT_TRUE(path.size() == 1 || path.back() != '/') << kind;
  }
}

TEST_F(MFileTest, ExistenceTests) {
  std::string file = WriteFile("a/file.txt", "x");
  // An empty path stands for the top above the folders, so it exists and counts as a folder.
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
  // The first folder exists beforehand, so CreatePath has to step over it and make just "two" and
  // "three".
  ASSERT_EQ(::mkdir(Name("one").c_str(), 0755), 0);
  MFile::CreatePath(Path(Name("one/two/three")));
  EXPECT_TRUE(IsDir("one/two/three"));
  MFile::CreatePath(Path(Name("one/two/three")));  // exists: nothing to do
  // Creating a folder that is already there is no error either.
  MFile::CreateFolder(Path(Name("one")));

  // A plain file stands where a folder is needed. Making that prefix fails with EEXIST, and the
  // message carries the file's path, not the longer path that was asked for.
  std::string file = WriteFile("blocker", "x");
  // The prefix that could not be made is named.
  ExpectFailure([&] { MFile::CreatePath(Path(file + "/sub")); }, 0,
                "Could not create path \"" + file + "\". " + std::strerror(EEXIST));
}

TEST_F(MFileTest, RenameNeverReplacesAnExistingTarget) {
  std::string a = WriteFile("a.xml", "first");
  std::string b = WriteFile("b.xml", "second");
  // Without this exception the existing-target rule would refuse the call, since the target is the
  // file itself.
  MFile::RenameFile(Path(a), Path(a));  // the same text: nothing happens
  // A plain POSIX rename would silently replace b. The contents of both files are read back to
  // show that the refusal came before any change.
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
  // The first call must succeed for the second to fail with ENOENT; deleting a missing file is an
  // error, not a silent success.
  MFile::DeleteFile(Path(file));
  EXPECT_FALSE(IsFile("gone.txt"));
  ExpectFailure([&] { MFile::DeleteFile(Path(file)); }, 0,
                "Could not delete file \"" + file + "\". " + std::strerror(ENOENT));

  WriteFile("full/inside.txt", "x");
  // RemoveFolder does not delete contents: it fails with ENOTEMPTY until the file inside is gone.
  ExpectFailure([&] { MFile::RemoveFolder(Path(Name("full"))); }, 0,
                "Could not remove directory \"" + Name("full") + "\". " + std::strerror(ENOTEMPTY));
  MFile::DeleteFile(Path(Name("full/inside.txt")));
  MFile::RemoveFolder(Path(Name("full")));
  EXPECT_FALSE(IsDir("full"));
}

// Lays out a tree with the cases a listing must tell apart: extensions in upper and lower case, a
// name without one, names starting with a dot, and files one folder down. The filter list gets the
// address of the audio member, so both live equally long.
class MFileListingTest : public MFileTest {
 protected:
  void SetUp() override {
    MFileTest::SetUp();
    WriteFile("tree/b.wav", "");
    WriteFile("tree/A.WAV", "");
    WriteFile("tree/notes.txt", "");
    WriteFile("tree/noext", "");
    WriteFile("tree/.a", "");
    WriteFile("tree/.dirsettings/inner.mp3", "");
    WriteFile("tree/sub/deep.mp3", "");
    audio.description = "Audio";
    audio.extensions.Add(MString("mp3"));
    audio.extensions.Add(MString("wav"));
    audio.extensions.Sort();
    filters.Add(&audio);
  }
  MString Tree() const { return Path(Name("tree")); }

  MFileFilter audio;
  MFileFilterList filters;
};

std::vector<std::string> Names(const MStringList& list) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.GetCount(); ++i) names.push_back(Text(list.GetAt(i)));
  return names;
}

// A directory gives its entries in no fixed order, so results that are not sorted by MFile are
// sorted here before comparing.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(MFileListingTest, FinderSkipsDotEntriesAndFiltersByExtension) {
  // The two flags ask for folders and for files. The entries "." and ".." are left out, but other
  // names with a leading dot are ordinary entries and stay.
  MFileFinder all(Tree(), true, true, nullptr);
  std::vector<std::string> names;
  MDirectoryEntry entry;
  while (all.Next(entry)) {
    names.push_back(Text(entry.name) + (entry.isFolder ? "/" : ""));
  }
  EXPECT_EQ(Sorted(names),
            (std::vector<std::string>{".a", ".dirsettings/", "A.WAV", "b.wav", "noext", "notes.txt", "sub/"}));

  MFileFinder audioOnly(Tree(), false, true, &filters);
  names.clear();
  while (audioOnly.Next(entry)) names.push_back(Text(entry.name));
  // "A.WAV" passes the filter "wav", so the extension is compared without regard to case.
  EXPECT_EQ(Sorted(names), (std::vector<std::string>{"A.WAV", "b.wav"}));

  MFileFilter everything;
  MFileFilterList open;
  open.Add(&everything);
  // A filter without extensions accepts everything, even a name without one, while a list without
  // filters accepts nothing. Passing a null list to the finder, as above, means no filtering.
  EXPECT_TRUE(MFileFinder::Accepts(&open, MString("noext")));
  MFileFilterList none;
  EXPECT_FALSE(MFileFinder::Accepts(&none, MString("b.wav")));
  EXPECT_FALSE(MFileFinder::Accepts(&filters, MString("noext")));
}

TEST_F(MFileListingTest, TopOfAllFoldersIsTheRoot) {
  MFileFinder folders(MString(), true, true, nullptr);
  MDirectoryEntry entry;
  // The empty path yields "/" as its single folder and then ends. Asked for files alone, it yields
  // nothing.
  ASSERT_TRUE(folders.Next(entry));
  EXPECT_EQ(Text(entry.name), "/");
  EXPECT_TRUE(entry.isFolder);
  EXPECT_FALSE(folders.Next(entry));
  MFileFinder files(MString(), false, true, nullptr);
  EXPECT_FALSE(files.Next(entry));
}

TEST_F(MFileListingTest, FinderOnAMissingFolderFails) {
  std::string missing = Name("none");
  // The constructor itself opens the folder and throws; no call of Next is needed to see the
  // failure.
  ExpectFailure([&] { MFileFinder finder(Path(missing), true, true, nullptr); }, 0,
                "Could not access path \"" + missing + "\" to get file list. " + std::strerror(ENOENT));
}

TEST_F(MFileListingTest, FindFilesSortsFlatListsAndKeepsTreeOrder) {
  MStringList flat;
  flat.Add(MString("kept"));  // names are appended, and the whole list sorted
  MFile::FindFiles(true, true, Tree(), Tree(), false, flat, &filters, nullptr);
  // The filters apply to files only: "sub" and ".dirsettings" are listed although neither has an
  // audio extension.
  EXPECT_EQ(Names(flat), (std::vector<std::string>{".dirsettings", "A.WAV", "b.wav", "kept", "sub"}));
  MStringList listed;
  MFile::FindFiles(true, true, Tree(), Tree(), false, listed, &filters, nullptr);
  EXPECT_EQ(Names(listed), (std::vector<std::string>{".dirsettings", "A.WAV", "b.wav", "sub"}));

  MStringList deep;
  // Names are relative to the first path while the search starts at the second. With the home
  // folder as base and the tree as start, each name begins with "tree/".
  MFile::FindFiles(false, true, MString(Path(Home())), Tree(), true, deep, &filters, nullptr);
  std::vector<std::string> names = Names(deep);
  EXPECT_EQ(Sorted(names),
            (std::vector<std::string>{"tree/.dirsettings/inner.mp3", "tree/A.WAV", "tree/b.wav", "tree/sub/deep.mp3"}));

  MStringList withFolders;
  MFile::FindFiles(true, true, Tree(), Tree(), true, withFolders, &filters, nullptr);
  names = Names(withFolders);
  // The names are searched unsorted here, since the order itself is under test. "sub" holds a
  // single file, so that file must be the very next entry; the check before the comparison keeps
  // it from reading past the end.
  auto folder = std::find(names.begin(), names.end(), "sub");
  ASSERT_NE(folder, names.end());
  ASSERT_NE(folder + 1, names.end());
  EXPECT_EQ(*(folder + 1), "sub/deep.mp3");  // a folder's name right before its contents

  MStringList single;
  // The start may also be a file, which is then listed itself if the filters accept it. A file
  // they refuse and a missing one add nothing and raise no error, so the count stays 1.
  MFile::FindFiles(true, true, Tree(), Path(Name("tree/b.wav")), true, single, &filters, nullptr);
  EXPECT_EQ(Names(single), (std::vector<std::string>{"b.wav"}));
  MFile::FindFiles(true, true, Tree(), Path(Name("tree/notes.txt")), true, single, &filters, nullptr);
  MFile::FindFiles(true, true, Tree(), Path(Name("tree/missing.wav")), true, single, &filters, nullptr);
  EXPECT_EQ(single.GetCount(), 1);
}

TEST_F(MFileListingTest, CallbackSkipsFoldersAndLinkCyclesEnd) {
  // The link inside "sub" points back to the tree, so following it without a check would go round:
  // sub/loop/sub/loop and so on.
  ASSERT_EQ(::symlink(Name("tree").c_str(), Name("tree/sub/loop").c_str()), 0);
  struct SkipSub : MFileListCallback {
    // Answering false keeps a folder's contents out of the listing, here everything below "sub".
    bool ShouldList(const MString& folder) override { return GetFileNameOfPath(folder) != MString("sub"); }
  } skip;
  MStringList list;
  MFile::ListFiles(false, true, Tree(), MString(), true, list, nullptr, &skip);
  for (const std::string& name : Names(list)) EXPECT_EQ(name.find("sub/"), std::string::npos) << name;

  MStringList all;
  MFile::ListFiles(true, true, Tree(), MString(), true, all, nullptr, nullptr);
  EXPECT_NE(std::find(Names(all).begin(), Names(all).end(), "sub/loop"), Names(all).end());
  // The tree has only a handful of entries, so a count under 20 shows that the listing did not
  // keep going round the link.
  EXPECT_LT(all.GetCount(), 20);
}

TEST_F(MFileListingTest, DeletingATreeReportsFoldersAfterTheirContentsAndKeepsLinkedData) {
  std::string outside = WriteFile("outside/keep.txt", "precious");
  // The link leads to a folder outside the tree, whose file must survive when the tree is deleted.
  ASSERT_EQ(::symlink(Name("outside").c_str(), Name("tree/sub/link").c_str()), 0);
  std::vector<std::string> order;
  MFile::ForEachFile(
      Tree(),
      [](const MString& path, void* context, bool isFolder) {
        // The context pointer comes back untouched on each call, so the callback without captures
        // can reach the vector.
        static_cast<std::vector<std::string>*>(context)->push_back(Text(path) + (isFolder ? "/" : ""));
      },
      &order, false);
  ASSERT_FALSE(order.empty());
  // The starting folder is reported too, and last. This order lets a deleting callback find each
  // folder already empty, which RemoveFolder requires.
  EXPECT_EQ(order.back(), Name("tree") + "/");
  auto sub = std::find(order.begin(), order.end(), Name("tree/sub") + "/");
  auto deep = std::find(order.begin(), order.end(), Name("tree/sub/deep.mp3"));
  ASSERT_NE(sub, order.end());
  // If deep.mp3 had not been reported, deep would be the end of the vector and this check would
  // fail too.
  EXPECT_LT(deep, sub);
  EXPECT_NE(std::find(order.begin(), order.end(), Name("tree/sub/link")), order.end());  // as a file

  // The link is passed on as a file, so DeleteEntry removes the link and nothing behind it.
  MFile::ForEachFile(Tree(), &MFile::DeleteEntry, nullptr, false);
  EXPECT_FALSE(MFile::Exists(Tree()));
  EXPECT_EQ(ReadFile(outside), "precious");
}

TEST_F(MFileTest, ExecuteTakesAnArgumentListAndAWorkingFolderOfItsOwn) {
  ASSERT_EQ(::mkdir(Name("work").c_str(), 0755), 0);
  std::string before = Text(MFile::GetCurrentDirectory());
  MStringList arguments;
  arguments.Add(MString("-c"));
  arguments.Add(MString("pwd > \"$1\"; exit 3"));
  // After "-c" and its command the shell takes the next argument as $0, here "sh", and the one
  // after that as $1, the file name to write to.
  arguments.Add(MString("sh"));
  arguments.Add(Path("out; rm -rf x.txt"));  // one argument, never read by a shell as a command
  // The last argument asks to wait, so the result is the program's exit status, 3 from the
  // command.
  EXPECT_EQ(MFile::Execute(MString("sh"), &arguments, Path(Name("work")), true), 3);
  // The working folder applies to the started program alone; this process stays where it was.
  EXPECT_EQ(Text(MFile::GetCurrentDirectory()), before);
  std::string written = ReadFile(Name("work/out; rm -rf x.txt"));
  // The file holds what pwd printed, so it proves both the program's folder and that the odd name
  // arrived whole.
  EXPECT_NE(written.find("/work"), std::string::npos);

  ExpectFailure([] { MFile::Execute(MString("vellisant-no-such-program"), nullptr, MString(), true); }, 0,
                std::string("Could not execute file \"vellisant-no-such-program\". ") + std::strerror(ENOENT));
  // Started without waiting, so 0 says nothing about how the program ended.
  EXPECT_EQ(MFile::Execute(MString("true"), nullptr, MString(), false), 0);
}

TEST(MFileAddressTest, WebAddressesAreCheckedAndEscaped) {
  const std::pair<const char*, const char*> rows[] = {
      {"www.example.com/presets", "http://www.example.com/presets"},
      {"https://example.com/a b?q=\"x\"", "https://example.com/a%20b?q=%22x%22"},
      {"HTTPS://example.com/100%", "HTTPS://example.com/100%25"},
      {"http://example.com/%41", "http://example.com/%41"},
      {"mailto:support@example.com", "mailto:support@example.com"},
      {"http://example.com/caf\xC3\xA9", "http://example.com/caf%C3%A9"},
      {"file:///etc/passwd", ""},
      {"javascript:alert(1)", ""},
      {"/usr/bin/xterm", "http:///usr/bin/xterm"},  // a web address now, never a program
      {"", ""},
  };
  for (const auto& [address, expected] : rows) {
    EXPECT_EQ(Text(MFile::PrepareWebAddress(Path(address))), expected) << address;
  }
}

TEST(MFileAddressTest, MailAddressesAreValidatedAndSubjectsEscaped) {
  // With an empty subject no "?subject=" is added.
  EXPECT_EQ(Text(MFile::PrepareMailAddress(MString("support@example.com"), MString())), "mailto:support@example.com");
  // The subject is escaped byte by byte from its UTF-8 form, so "ü" becomes %C3%BC. An "&" must
  // become %26, or the rest of the subject would be read as another mail field.
  EXPECT_EQ(Text(MFile::PrepareMailAddress(MString("a.b+c@mail.example.com"), Path("Preset & Gr\xC3\xBC\xC3\x9F"
                                                                                   "e 50%"))),
            "mailto:a.b+c@mail.example.com?subject=Preset%20%26%20Gr%C3%BC%C3%9Fe%2050%25");
  // Refused are missing parts, a second "@", spaces, line breaks, a domain starting with a dot,
  // and "?" or "&", which could add further fields to the mail. The refusal is an empty string,
  // not an exception.
  for (const char* bad :
       {"", "user", "@example.com", "user@", "a@b@c", "user@example.com?bcc=x@y.z", "user name@example.com",
        "user@exa mple.com", "user@example.com&cc=x", "-x@y.z\n", "user@.example.com"}) {
    EXPECT_TRUE(MFile::PrepareMailAddress(Path(bad), MString("s")).IsEmpty()) << bad;
  }
}

TEST_F(MFileTest, ExecuteMailAnswersWhetherAMailProgramWasStarted) {
  const char* path = std::getenv("PATH");
  // Kept as a copy, since the pointer may not survive the setenv calls below.
  const std::string saved = path != nullptr ? path : "";
  ASSERT_EQ(::mkdir(Name("bin").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(Name("empty").c_str(), 0755), 0);
  const std::string opener = WriteFile("bin/xdg-open", "#!/bin/sh\nexit 0\n");
  ASSERT_EQ(::chmod(opener.c_str(), 0755), 0);

  ::setenv("PATH", Name("bin").c_str(), 1);
  EXPECT_TRUE(MFile::ExecuteMail(MString("support@example.com"), MString("Vellisant")));
  // The opener is still there, so the false answer comes from the address check.
  EXPECT_FALSE(MFile::ExecuteMail(MString("support@example.com?bcc=x@y.z"), MString("Vellisant")));
  // No desktop opener at all.
  ::setenv("PATH", Name("empty").c_str(), 1);
  // A missing opener is answered with false, unlike Execute, which throws for a program it cannot
  // find.
  EXPECT_FALSE(MFile::ExecuteMail(MString("support@example.com"), MString("Vellisant")));
  ::setenv("PATH", saved.c_str(), 1);
}

TEST(MFileDriveList, AppendsTheOneRoot) {
  MStringList list;
  list.Add(MString("kept"));
  MFile::GetDriveList(list);
  // The root is added behind what the list already holds; the list is not cleared first.
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(vellisant::test::ToUtf8(list[0]), "kept");
  EXPECT_EQ(vellisant::test::ToUtf8(list[1]), "/");
}

}  // namespace
