#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>

#include "platform/system/FileSystem.h"
#include "support/TempHome.h"

namespace vellisant::platform {
namespace {

using FileSystemTest = test::TempHome;

std::map<std::string, bool> ListAll(const std::string& folder) {
  std::map<std::string, bool> entries;
  FolderListing listing;
  EXPECT_EQ(listing.Open(folder), 0);
  FolderEntry entry;
  while (listing.Next(entry)) {
    EXPECT_TRUE(entries.emplace(entry.name, entry.isFolder).second) << entry.name << " twice";
  }
  EXPECT_EQ(listing.Error(), 0);
  EXPECT_FALSE(listing.Next(entry)) << "stays at its end";
  return entries;
}

TEST_F(FileSystemTest, StatTellsFilesFromFoldersAndMissingPaths) {
  const std::string file = WriteFile("a/data.bin", "12345");
  FileStatus status;
  ASSERT_EQ(StatPath(file, status), 0);
  EXPECT_TRUE(status.isRegularFile);
  EXPECT_FALSE(status.isFolder);
  EXPECT_EQ(status.size, 5u);
  struct stat info;
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(status.modifiedUnixMs / 1000, info.st_mtim.tv_sec);

  ASSERT_EQ(StatPath(Home() + "/a", status), 0);
  EXPECT_TRUE(status.isFolder);
  EXPECT_EQ(StatPath(Home() + "/missing", status), ENOENT);
  EXPECT_EQ(StatPath("", status), ENOENT);
}

TEST_F(FileSystemTest, ListingSkipsOnlyTheDotEntries) {
  const std::string folder = Home() + "/list";
  WriteFile("list/.dirsettings", "x");
  WriteFile("list/.a", "x");
  WriteFile("list/song.wav", "x");
  WriteFile("list/sub/inner.txt", "x");
  ASSERT_EQ(::symlink((folder + "/sub").c_str(), (folder + "/link-to-sub").c_str()), 0);
  ASSERT_EQ(::symlink((folder + "/gone").c_str(), (folder + "/dangling").c_str()), 0);

  const std::map<std::string, bool> expected = {
      {".a", false},  {".dirsettings", false}, {"dangling", false},
      {"link-to-sub", true}, {"song.wav", false}, {"sub", true},
  };
  EXPECT_EQ(ListAll(folder), expected);
  EXPECT_TRUE(ListAll(folder + "/sub").count("inner.txt"));
}

TEST_F(FileSystemTest, ListingRefusesFilesAndMissingFolders) {
  FolderListing listing;
  FolderEntry entry;
  EXPECT_EQ(listing.Open(WriteFile("plain.txt", "x")), ENOTDIR);
  EXPECT_FALSE(listing.Next(entry));
  EXPECT_EQ(listing.Open(Home() + "/missing"), ENOENT);
  EXPECT_EQ(listing.Error(), ENOENT);
  EXPECT_FALSE(listing.Next(entry));
}

TEST_F(FileSystemTest, FoldersAreMadeAndRemovedOneLevelAtATime) {
  const std::string folder = Home() + "/made";
  EXPECT_EQ(MakeFolder(folder), 0);
  EXPECT_EQ(MakeFolder(folder), EEXIST);
  EXPECT_EQ(MakeFolder(Home() + "/no/such/parent"), ENOENT);
  WriteFile("made/inside.txt", "x");
  EXPECT_EQ(RemoveFolder(folder), ENOTEMPTY);
  EXPECT_EQ(RemoveFile(folder), EISDIR);
  EXPECT_EQ(RemoveFile(folder + "/inside.txt"), 0);
  EXPECT_EQ(RemoveFile(folder + "/inside.txt"), ENOENT);
  EXPECT_EQ(RemoveFolder(folder), 0);
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(FileSystemTest, RenameNeverReplacesAnExistingTarget) {
  const std::string from = WriteFile("from.txt", "new");
  const std::string to = WriteFile("to.txt", "old");
  EXPECT_EQ(RenameNoReplace(from, to), EEXIST);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(ReadFile(from), "new");
  EXPECT_EQ(ReadFile(to), "old");

  // An empty folder is a target too; plain rename would replace it.
  ASSERT_EQ(MakeFolder(Home() + "/empty"), 0);
  ASSERT_EQ(MakeFolder(Home() + "/full"), 0);
  EXPECT_EQ(RenameNoReplace(Home() + "/full", Home() + "/empty"), EEXIST);
  EXPECT_EQ(RenameNoReplace(from, Home() + "/empty"), EEXIST);
  EXPECT_EQ(RenameNoReplace(from, from), EEXIST) << "a path onto itself";
}

TEST_F(FileSystemTest, RenameMovesFilesAndFolders) {
  const std::string from = WriteFile("old/name.txt", "text");
  ASSERT_EQ(MakeFolder(Home() + "/new"), 0);
  ASSERT_EQ(RenameNoReplace(from, Home() + "/new/moved.txt"), 0);
  EXPECT_FALSE(std::filesystem::exists(from));
  EXPECT_EQ(ReadFile(Home() + "/new/moved.txt"), "text");

  ASSERT_EQ(RenameNoReplace(Home() + "/new", Home() + "/renamed"), 0);
  EXPECT_EQ(ReadFile(Home() + "/renamed/moved.txt"), "text");
  EXPECT_EQ(RenameNoReplace(Home() + "/missing", Home() + "/other"), ENOENT);
}

TEST_F(FileSystemTest, CurrentFolderIsTheProcesssOwn) {
  std::string current;
  ASSERT_EQ(CurrentFolder(current), 0);
  EXPECT_EQ(current, std::filesystem::current_path().string());

  // Longer than the first buffer it tries.
  std::string deep = Home();
  while (deep.size() < 600) deep += "/folder-with-a-long-name";
  std::filesystem::create_directories(deep);
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(deep);
  const int result = CurrentFolder(current);
  std::filesystem::current_path(saved);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(current, std::filesystem::canonical(deep).string());
}

}  // namespace
}  // namespace vellisant::platform
