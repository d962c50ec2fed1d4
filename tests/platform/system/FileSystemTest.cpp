/*
 * Runs the file functions on real files below a temporary home and compares the outcome with POSIX
 * calls and the standard library. The functions that act on paths and streams return 0 or an errno
 * value and hand results back through reference parameters. ListAll reads a folder to its end,
 * both for the listing tests and to show that a rewrite left no extra file behind.
 */
#include "platform/system/file_system.h"
#include "support/TempHome.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vellisant::platform {
namespace {

using FileSystemTest = test::TempHome;

// Maps each name in the folder to whether it is a folder. The checks are EXPECTs because ASSERT
// works only in functions that return void, so after a failure the caller still gets a map,
// perhaps an incomplete one.
std::map<std::string, bool> ListAll(const std::string& folder) {
  std::map<std::string, bool> entries;
  folder_listing listing;
  EXPECT_EQ(listing.open(folder), 0);
  folder_entry entry;
  while (listing.next(entry)) {
    // emplace reports false for a name already in the map, which is how a repeated entry is
    // caught.
    EXPECT_TRUE(entries.emplace(entry.name, entry.is_folder).second) << entry.name << " twice";
  }
  // next() returns false at the end and after a failure alike, so the error has to be asked for
  // separately.
  EXPECT_EQ(listing.error(), 0);
  EXPECT_FALSE(listing.next(entry)) << "stays at its end";
  return entries;
}

TEST_F(FileSystemTest, StatTellsFilesFromFoldersAndMissingPaths) {
  const std::string file = WriteFile("a/data.bin", "12345");
  file_status status;
  ASSERT_EQ(stat_path(file, status), 0);
  EXPECT_TRUE(status.is_regular_file);
  EXPECT_FALSE(status.is_folder);
  EXPECT_EQ(status.size, 5u);
  struct stat info;
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // Compared in whole seconds, since the file system's time may be finer than a millisecond.
  EXPECT_EQ(status.modified_unix_ms / 1000, info.st_mtim.tv_sec);

  ASSERT_EQ(stat_path(Home() + "/a", status), 0);
  EXPECT_TRUE(status.is_folder);
  EXPECT_EQ(stat_path(Home() + "/missing", status), ENOENT);
  EXPECT_EQ(stat_path("", status), ENOENT);
}

TEST_F(FileSystemTest, LinkStatusSeesTheLinkAndIdentityFollowsIt) {
  const std::string file = WriteFile("l/target.txt", "abc");
  const std::string link = Home() + "/l/link";
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  // Creating a link does not need its target, so this one points at nothing.
  ASSERT_EQ(::symlink((Home() + "/l/gone").c_str(), (Home() + "/l/dangling").c_str()), 0);

  file_status own;
  ASSERT_EQ(link_stat_path(link, own), 0);
  EXPECT_TRUE(own.is_symbolic_link);
  EXPECT_FALSE(own.is_regular_file);
  file_status followed;
  ASSERT_EQ(stat_path(link, followed), 0);
  EXPECT_FALSE(followed.is_symbolic_link);
  EXPECT_TRUE(followed.is_regular_file);
  EXPECT_EQ(followed.size, 3u);

  file_status direct;
  ASSERT_EQ(stat_path(file, direct), 0);
  struct stat info;
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(direct.device, static_cast<std::uint64_t>(info.st_dev));
  EXPECT_EQ(direct.inode, static_cast<std::uint64_t>(info.st_ino));
  EXPECT_EQ(followed.inode, direct.inode) << "the link leads to the same file";
  // A symbolic link has an inode of its own, apart from the file it leads to.
  EXPECT_NE(own.inode, direct.inode);
  ASSERT_EQ(link_stat_path(file, own), 0);
  EXPECT_FALSE(own.is_symbolic_link);

  ASSERT_EQ(link_stat_path(Home() + "/l/dangling", own), 0);
  EXPECT_TRUE(own.is_symbolic_link);
  // The same path that link_stat_path has just described fails here, because stat_path needs the
  // target to exist.
  EXPECT_EQ(stat_path(Home() + "/l/dangling", followed), ENOENT);
  EXPECT_EQ(link_stat_path(Home() + "/l/missing", own), ENOENT);
}

TEST_F(FileSystemTest, StreamsSeekBeyond32BitsAndTruncate) {
  const std::string path = WriteFile("s/data.bin", "0123456789");
  // "r+b" allows reading and writing and keeps the contents, where "w+b" would empty the file
  // first.
  std::FILE* stream = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(seek_stream(stream, 4, SEEK_SET), 0);
  EXPECT_EQ(stream_position(stream), 4);
  // One byte before the end of ten is offset 9.
  EXPECT_EQ(seek_stream(stream, -1, SEEK_END), 0);
  EXPECT_EQ(stream_position(stream), 9);
  EXPECT_EQ(seek_stream(stream, -20, SEEK_SET), EINVAL);
  EXPECT_EQ(stream_position(stream), 9) << "a refused seek moves nothing";

  // The stream stands at 9, now past the new end, yet the call succeeds. The new size shows
  // through the path at once, while the stream is still open.
  EXPECT_EQ(truncate_stream(stream, 6), 0);
  file_status status;
  ASSERT_EQ(stat_path(path, status), 0);
  EXPECT_EQ(status.size, 6u);
  // 5 * 2^30 is 5368709120, more than the 4294967296 values that 32 bits can tell apart.
  const std::int64_t far = std::int64_t{5} << 30;                          // past what a 32-bit offset holds
  ASSERT_EQ(truncate_stream(stream, static_cast<std::uint64_t>(far)), 0);  // sparse
  EXPECT_EQ(seek_stream(stream, 0, SEEK_END), 0);
  EXPECT_EQ(stream_position(stream), far);
  ASSERT_EQ(truncate_stream(stream, 3), 0);
  std::fclose(stream);
  // Of the ten first bytes three are left; growing the file in between brought no old data back.
  EXPECT_EQ(ReadFile(path), "012");

  std::FILE* reading = std::fopen(path.c_str(), "rb");
  ASSERT_NE(reading, nullptr);
  EXPECT_EQ(truncate_stream(reading, 0), EINVAL) << "read-only descriptor";
  std::fclose(reading);
  EXPECT_EQ(ReadFile(path), "012");
}

TEST_F(FileSystemTest, ListingSkipsOnlyTheDotEntries) {
  const std::string folder = Home() + "/list";
  WriteFile("list/.dirsettings", "x");
  WriteFile("list/.a", "x");
  WriteFile("list/song.wav", "x");
  WriteFile("list/sub/inner.txt", "x");
  ASSERT_EQ(::symlink((folder + "/sub").c_str(), (folder + "/link-to-sub").c_str()), 0);
  ASSERT_EQ(::symlink((folder + "/gone").c_str(), (folder + "/dangling").c_str()), 0);

  // A link counts as a folder when it leads to one, so link-to-sub is true and the dangling link
  // false. The map sorts the names, so the order in which the system lists them does not matter.
  const std::map<std::string, bool> expected = {
      {".a", false},         {".dirsettings", false}, {"dangling", false},
      {"link-to-sub", true}, {"song.wav", false},     {"sub", true},
  };
  EXPECT_EQ(ListAll(folder), expected);
  EXPECT_TRUE(ListAll(folder + "/sub").count("inner.txt"));
}

TEST_F(FileSystemTest, ListingRefusesFilesAndMissingFolders) {
  folder_listing listing;
  folder_entry entry;
  EXPECT_EQ(listing.open(WriteFile("plain.txt", "x")), ENOTDIR);
  EXPECT_FALSE(listing.next(entry));
  // The same object is opened again after a failure; error() must then give the newer result.
  EXPECT_EQ(listing.open(Home() + "/missing"), ENOENT);
  EXPECT_EQ(listing.error(), ENOENT);
  EXPECT_FALSE(listing.next(entry));
}

TEST_F(FileSystemTest, FoldersAreMadeAndRemovedOneLevelAtATime) {
  const std::string folder = Home() + "/made";
  EXPECT_EQ(make_folder(folder), 0);
  EXPECT_EQ(make_folder(folder), EEXIST);
  // One missing parent is enough to fail: no levels in between are made.
  EXPECT_EQ(make_folder(Home() + "/no/such/parent"), ENOENT);
  WriteFile("made/inside.txt", "x");
  EXPECT_EQ(remove_folder(folder), ENOTEMPTY);
  // Linux reports EISDIR when unlink meets a folder, so remove_file never takes a folder away,
  // full or empty.
  EXPECT_EQ(remove_file(folder), EISDIR);
  EXPECT_EQ(remove_file(folder + "/inside.txt"), 0);
  EXPECT_EQ(remove_file(folder + "/inside.txt"), ENOENT);
  EXPECT_EQ(remove_folder(folder), 0);
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(FileSystemTest, RenameNeverReplacesAnExistingTarget) {
  const std::string from = WriteFile("from.txt", "new");
  const std::string to = WriteFile("to.txt", "old");
  EXPECT_EQ(rename_no_replace(from, to), EEXIST);
  // errno carries the same value as the result, and is read before other calls can change it.
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(ReadFile(from), "new");
  EXPECT_EQ(ReadFile(to), "old");

  // An empty folder is a target too; plain rename would replace it.
  ASSERT_EQ(make_folder(Home() + "/empty"), 0);
  ASSERT_EQ(make_folder(Home() + "/full"), 0);
  // Both folders are empty despite the name, which is the case where plain rename would succeed
  // and the target would be lost.
  EXPECT_EQ(rename_no_replace(Home() + "/full", Home() + "/empty"), EEXIST);
  EXPECT_EQ(rename_no_replace(from, Home() + "/empty"), EEXIST);
  // Plain rename reports success here and does nothing; this function sees a target that exists.
  EXPECT_EQ(rename_no_replace(from, from), EEXIST) << "a path onto itself";
}

TEST_F(FileSystemTest, RenameMovesFilesAndFolders) {
  const std::string from = WriteFile("old/name.txt", "text");
  ASSERT_EQ(make_folder(Home() + "/new"), 0);
  ASSERT_EQ(rename_no_replace(from, Home() + "/new/moved.txt"), 0);
  EXPECT_FALSE(std::filesystem::exists(from));
  EXPECT_EQ(ReadFile(Home() + "/new/moved.txt"), "text");

  // The folder moves with what is in it, so moved.txt is found under the new name.
  ASSERT_EQ(rename_no_replace(Home() + "/new", Home() + "/renamed"), 0);
  EXPECT_EQ(ReadFile(Home() + "/renamed/moved.txt"), "text");
  EXPECT_EQ(rename_no_replace(Home() + "/missing", Home() + "/other"), ENOENT);
}

TEST_F(FileSystemTest, ReplacingContentsSwapsTheWholeFileOrNothing) {
  const std::string file = WriteFile("r/data.txt", "old contents");
  ASSERT_EQ(replace_file_contents(file, "new", 3), 0);
  EXPECT_EQ(ReadFile(file), "new");
  // The target need not exist beforehand, and a length of zero gives an empty file.
  ASSERT_EQ(replace_file_contents(Home() + "/r/fresh.txt", "", 0), 0);
  EXPECT_EQ(ReadFile(Home() + "/r/fresh.txt"), "");
  // The two entries are data.txt and fresh.txt; a leftover would make three.
  EXPECT_EQ(ListAll(Home() + "/r").size(), 2u);  // no temporary left

  // A folder in the way is not replaced, and the temporary goes.
  ASSERT_EQ(make_folder(Home() + "/r/busy"), 0);
  ASSERT_EQ(make_folder(Home() + "/r/busy/inner"), 0);
  // Any error will do here. The inner folder keeps `busy` from being empty, and its survival is
  // checked below.
  EXPECT_NE(replace_file_contents(Home() + "/r/busy", "x", 1), 0);
  EXPECT_EQ(ListAll(Home() + "/r").size(), 3u);
  EXPECT_EQ(ListAll(Home() + "/r/busy").size(), 1u);
  EXPECT_EQ(replace_file_contents(Home() + "/missing/folder/x", "x", 1), ENOENT);
}

// A file the user made private, or shared, stays so after a rewrite.
TEST_F(FileSystemTest, ReplacingContentsKeepsTheFilesMode) {
  const std::string file = WriteFile("m/presets.xml", "old");
  // The modes differ in group, other and execute bits, so no single default for a new file could
  // pass them all.
  for (mode_t mode : {0600, 0640, 0604, 0755}) {
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    ASSERT_EQ(replace_file_contents(file, "new", 3), 0);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky.
    EXPECT_EQ(status.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(status.st_uid, ::geteuid());
    EXPECT_EQ(ReadFile(file), "new");
  }
}

// Another user's link as the folder could lead the write anywhere: it is
// refused; the user's own link is followed.
TEST_F(FileSystemTest, ReplacingContentsWritesNothingThroughAnotherUsersFolderLink) {
  const std::string real = Home() + "/real";
  ASSERT_EQ(make_folder(real), 0);
  std::filesystem::create_directory_symlink(real, Home() + "/own");
  ASSERT_EQ(replace_file_contents(Home() + "/own/a.xml", "a", 1), 0);
  EXPECT_EQ(ReadFile(real + "/a.xml"), "a");
  std::filesystem::create_directory_symlink(real, Home() + "/theirs");
  // lchown changes the link itself, where chown would follow it to the folder. Without root the
  // test ends here, with the user's own link already checked.
  if (::lchown((Home() + "/theirs").c_str(), 4321, 4321) != 0) GTEST_SKIP() << "only root can give a link away";
  EXPECT_EQ(replace_file_contents(Home() + "/theirs/b.xml", "b", 1), EPERM);
  // The one entry is a.xml from the first write, so b.xml did not get through.
  EXPECT_EQ(ListAll(real).size(), 1u);
}

// Only the room for what the file holds is taken, however high the limit.
TEST_F(FileSystemTest, SmallFilesAreReadWithinTheirLimit) {
  const std::string file = WriteFile("s/small.txt", "12345");
  std::vector<std::uint8_t> data;
  // The limit is 2^40 bytes, so a buffer sized by the limit would ask for a terabyte to hold five
  // bytes.
  ASSERT_EQ(read_small_regular_file(file, std::uint64_t{1} << 40, data), 0);
  EXPECT_EQ(std::string(data.begin(), data.end()), "12345");
  // Five bytes exceed the limit of four. The vector still held the earlier read and must come back
  // empty, so that old data cannot pass for this file's.
  EXPECT_EQ(read_small_regular_file(file, 4, data), EFBIG);
  EXPECT_TRUE(data.empty());
  ASSERT_EQ(::mkfifo((Home() + "/s/fifo").c_str(), 0600), 0);
  // Nobody writes to this FIFO, so a plain blocking open for reading would hang; the call has to
  // refuse it without waiting.
  EXPECT_EQ(read_small_regular_file(Home() + "/s/fifo", 100, data), EINVAL);
}

TEST_F(FileSystemTest, PrivateFoldersAreTheUsersAloneAndNeverLinks) {
  const std::string folder = Home() + "/private";
  ASSERT_EQ(make_private_folder(folder), 0);
  struct stat status {};
  ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  // One made wider is narrowed again.
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  // An existing folder is no error here, unlike with make_folder.
  ASSERT_EQ(make_private_folder(folder), 0);
  ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  // A link to a folder, or a file, is refused as it stands.
  std::filesystem::create_directory_symlink(folder, Home() + "/link");
  // The link leads to a folder that would pass, so the refusal is for the link itself.
  EXPECT_EQ(make_private_folder(Home() + "/link"), ENOTDIR);
  WriteFile("file", "x");
  EXPECT_EQ(make_private_folder(Home() + "/file"), ENOTDIR);
  EXPECT_EQ(make_private_folder(Home() + "/missing/below"), ENOENT);
}

TEST_F(FileSystemTest, CurrentFolderIsTheProcesssOwn) {
  std::string current;
  ASSERT_EQ(current_folder(current), 0);
  EXPECT_EQ(current, std::filesystem::current_path().string());

  // Longer than the first buffer it tries.
  std::string deep = Home();
  while (deep.size() < 600) deep += "/folder-with-a-long-name";
  // The length comes from many short names, as a single name may not exceed 255 bytes on common
  // Linux file systems.
  std::filesystem::create_directories(deep);
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(deep);
  // The result is kept and checked only after the old folder is back. A failing ASSERT returns at
  // once and would leave the whole process, later tests included, in the deep folder.
  const int result = current_folder(current);
  std::filesystem::current_path(saved);
  ASSERT_EQ(result, 0);
  // The system reports the current folder with links resolved, so the expected path is resolved
  // too.
  EXPECT_EQ(current, std::filesystem::canonical(deep).string());
}

}  // namespace
}  // namespace vellisant::platform
