#pragma once
// Points HOME, the XDG folders and TMPDIR at a fresh temporary folder for the
// life of a test, so no test ever touches the real home.

#include <gtest/gtest.h>
#include <string>

namespace vellisant::test {

class TempHome : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Root of the temporary home (no trailing slash).
  const std::string& Home() const { return home_; }
  // Writes a file below the home, creating its folders; returns its full path.
  std::string WriteFile(const std::string& relative, const std::string& contents) const;
  static std::string ReadFile(const std::string& path);

 private:
  std::string home_;
  std::string saved_[6];
  bool had_[6] = {};
};

}  // namespace vellisant::test
