#pragma once
// The calling thread's last operating-system error and its description.

namespace vellisant::platform {

// errno of the calling thread.
int LastErrorCode();
void SetLastErrorCode(int code);

// The system's English description of an error code, or null when the
// system has none for it. The text is static and never freed.
const char* ErrorDescription(int code);

}  // namespace vellisant::platform
