#pragma once
// The calling thread's last operating-system error and its description.

namespace vellisant::platform {

// errno of the calling thread.
int last_error_code();
void set_last_error_code(int code);

// The system's English description of an error code, or null when the
// system has none for it. The text is static and never freed.
const char* error_description(int code);

}  // namespace vellisant::platform
