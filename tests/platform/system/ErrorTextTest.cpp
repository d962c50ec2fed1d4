/*
 * Checks the English text for error numbers, and that the last error follows a failed system call.
 */
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>

#include "platform/system/ErrorText.h"

namespace vellisant::platform {
namespace {

TEST(ErrorTextTest, GivesTheSystemsEnglishDescription) {
  EXPECT_EQ(ErrorText(ENOENT), "No such file or directory");
  EXPECT_EQ(ErrorText(EACCES), "Permission denied");
  EXPECT_EQ(ErrorText(987654), "") << "unknown numbers have no text";
}

TEST(ErrorTextTest, LastErrorIsTheFailureOfTheCallingThread) {
  ASSERT_EQ(::open("/nonexistent-folder-of-vellisant/file", O_RDONLY), -1);
  // Asked right after the failed open, since a later library call may overwrite errno.
  EXPECT_EQ(LastError(), ENOENT);
  EXPECT_EQ(LastErrorText(), "No such file or directory");
}

}  // namespace
}  // namespace vellisant::platform
