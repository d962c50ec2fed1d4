/*
 * Passes clipboard calls to the backend and turns its failures into exceptions through one helper.
 */
#include "windowing/MNativeClipboard.h"

#include "display/window/window_backend.h"
#include "foundation/MException.h"
#include "streams/MEncoding.h"

using vellisant::platform::clipboard_status;

namespace {

// Stores the reason as the last error text before throwing, so it can still be read after the
// exception is caught.
[[noreturn]] void Fail(const char* message, const std::string& why) {
  MClipboard::SetLastErrorText(FromUTF8String(why));
  throw MException(MString(message) + MClipboard::GetLastErrorText());
}

}  // namespace

uint32_t MNativeClipboard::RegisterFormat(const MString& name) {
  const uint32_t id = backend_.register_format(ToUTF8String(name));
  if (id == 0) Fail("Error accessing clipboard. ", "The format could not be registered.");
  return id;
}

void MNativeClipboard::SetData(uint32_t format, const uint8_t* data, int32_t size) {
  // Empty data is ignored without an error and does not reach the backend.
  if (data == nullptr || size <= 0) return;
  std::string why;
  if (backend_.clipboard_set(format, data, size_t(size), why) != clipboard_status::ok)
    Fail("Error accessing clipboard. ", why);
}

std::vector<uint8_t> MNativeClipboard::GetData(uint32_t format) {
  std::vector<uint8_t> data;
  std::string why;
  switch (backend_.clipboard_get(format, data, why)) {
    case clipboard_status::ok:
      break;
    // Fail does not return, so this case cannot run on into the next.
    case clipboard_status::no_data:
      Fail("No data present in clipboard. ", why);
    case clipboard_status::failed:
      Fail("Error accessing clipboard. ", why);
  }
  return data;
}
