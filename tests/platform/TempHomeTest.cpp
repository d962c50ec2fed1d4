/*
 * Checks that the fixture points the home and XDG variables at its temporary folder and that a
 * written file reads back unchanged.
 */
#include "support/TempHome.h"

#include <cstdlib>
#include <string>

namespace vellisant::test {
namespace {

using TempHomeTest = TempHome;

TEST_F(TempHomeTest, PointsHomeAndXdgFoldersAtTheTemporaryFolder) {
  EXPECT_EQ(std::string(std::getenv("HOME")), Home());
  EXPECT_EQ(std::string(std::getenv("XDG_CONFIG_HOME")), Home() + "/.config");
  EXPECT_EQ(std::string(std::getenv("XDG_DATA_HOME")), Home() + "/.local/share");
  // A null result means the variable is unset, not merely empty.
  EXPECT_EQ(std::getenv("XDG_DOCUMENTS_DIR"), nullptr);
  std::string path = WriteFile("a/b/c.txt", "hello");
  EXPECT_EQ(ReadFile(path), "hello");
}

}  // namespace
}  // namespace vellisant::test
