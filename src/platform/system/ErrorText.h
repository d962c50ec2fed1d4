#pragma once
// Error texts, in place of the kernel's last-error messages: errno is the
// calling thread's last error, and its text is the C library's English
// description (not translated, whatever the locale).

#include <string>

namespace vellisant::platform {

// errno of the calling thread.
int LastError() noexcept;

// The description of an error number, such as "No such file or directory";
// empty when the system has none for it.
std::string ErrorText(int error);

// ErrorText(LastError()). Read it before anything else can change errno.
std::string LastErrorText();

}  // namespace vellisant::platform
