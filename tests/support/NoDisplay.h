#pragma once
// For tests of what a library does where no X display is: while it lives,
// DISPLAY is unset and the process's error output goes to a file, which
// Output() reads back. Both are restored at its end.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace vellisant::test {

class NoDisplay {
 public:
  NoDisplay() {
    if (const char* display = std::getenv("DISPLAY")) {
      had_ = true;
      display_ = display;
    }
    ::unsetenv("DISPLAY");
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = ::dup(2);
    if (file_ != nullptr) ::dup2(::fileno(file_), 2);
  }
  ~NoDisplay() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      ::dup2(saved_, 2);
      ::close(saved_);
    }
    if (file_ != nullptr) std::fclose(file_);
    if (had_) ::setenv("DISPLAY", display_.c_str(), 1);
  }
  NoDisplay(const NoDisplay&) = delete;
  NoDisplay& operator=(const NoDisplay&) = delete;

  // What was written to the error output so far.
  std::string Output() const {
    std::fflush(stderr);
    if (file_ == nullptr) return {};
    std::string text;
    std::rewind(file_);
    char piece[4096];
    for (size_t n; (n = std::fread(piece, 1, sizeof piece, file_)) > 0;) text.append(piece, n);
    return text;
  }

 private:
  bool had_ = false;
  std::string display_;
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

}  // namespace vellisant::test
