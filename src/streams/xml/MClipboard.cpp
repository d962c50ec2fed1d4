/*
 * Forwards clipboard calls to the installed provider, and implements a provider that keeps its
 * blocks in the process. Calls that need a provider check for one first and throw when it is null.
 * Failures raised here go through one helper, which records the reason for the calling thread and
 * then throws.
 */
#include "streams/xml/MClipboard.h"

#include "foundation/MException.h"
#include "streams/MEncoding.h"

#include <cstring>
#include <string>

namespace {

MClipboard::Provider* gProvider = nullptr;
thread_local MString tLastError;

// Registered formats start where the predefined ones end.
constexpr uint32_t kFirstNamedFormat = 0xC000;
constexpr uint32_t kFormatText = 1;
constexpr uint32_t kFormatUnicodeText = 13;

// The reason is stored first and then read back, so the message and the thread's last error text
// end in the same words.
[[noreturn]] void ThrowWithReason(const char* message, const char* reason) {
  MClipboard::SetLastErrorText(MString(reason));
  throw MException(MString(message) + MClipboard::GetLastErrorText());
}

}  // namespace

void MClipboard::SetProvider(Provider* provider) { gProvider = provider; }

MClipboard::Provider* MClipboard::GetProvider() { return gProvider; }

MString MClipboard::GetLastErrorText() {
  return tLastError.IsEmpty() ? MString("No error description available.") : tLastError;
}

// Nothing here clears the text after a success, so it keeps the latest reason until another
// replaces it.
void MClipboard::SetLastErrorText(const MString& text) { tLastError = text; }

uint32_t MClipboard::RegisterFormat(const MString& name) {
  if (!gProvider) ThrowWithReason("Error opening system clipboard. ", "No clipboard is available.");
  return gProvider->RegisterFormat(name);
}

void MClipboard::SetData(uint32_t format, MSharedBuffer* data) {
  // Nothing to put there: the clipboard keeps what it holds.
  if (data == nullptr || data->GetSize() == 0) return;
  if (!gProvider) ThrowWithReason("Error opening system clipboard. ", "No clipboard is available.");
  gProvider->SetData(format, data->GetData(), int32_t(data->GetSize()));
}

void MClipboard::GetData(uint32_t format, MSharedBuffer* data) {
  if (!gProvider) ThrowWithReason("Error accessing clipboard. ", "No clipboard is available.");
  const std::vector<uint8_t> block = gProvider->GetData(format);
  if (!data->Reallocate(uint32_t(block.size()))) ThrowWithReason("System memory error occured. ", "Out of memory.");
  if (!block.empty()) std::memcpy(data->GetData(), block.data(), block.size());
}

// A missing provider fails the first reading too; that exception is swallowed and the second
// reading throws it again. Bytes 'A', 'B', 0, 'C' give "AB".
MString MClipboard::GetText() {
  auto read = [](uint32_t format) {
    if (!gProvider) ThrowWithReason("Error accessing clipboard. ", "No clipboard is available.");
    std::vector<uint8_t> block = gProvider->GetData(format);
    const void* zero = block.empty() ? nullptr : std::memchr(block.data(), 0, block.size());
    if (zero) block.resize(size_t(static_cast<const uint8_t*>(zero) - block.data()));
    return block;
  };
  try {
    const std::vector<uint8_t> text = read(kFormatUnicodeText);
    return FromUTF8String(reinterpret_cast<const char*>(text.data()), int32_t(text.size()));
  } catch (const MException&) {
  }
  // 8-bit text is Latin-1 (the desktop's STRING): every byte is its own
  // code point.
  const std::vector<uint8_t> text = read(kFormatText);
  // The bytes are unsigned, so 0xE9 widens to U+00E9 without sign extension.
  const std::u16string wide(text.begin(), text.end());
  return MString(wide.data(), int32_t(wide.size()));
}

uint32_t MMemoryClipboard::RegisterFormat(const MString& name) {
  // An id is 0xC000 plus the name's index, so the third name gets 0xC002; removing or reordering
  // entries would change ids already handed out.
  for (size_t i = 0; i < formats_.size(); ++i)
    if (formats_[i] == name) return kFirstNamedFormat + uint32_t(i);
  formats_.push_back(name);
  return kFirstNamedFormat + uint32_t(formats_.size() - 1);
}

void MMemoryClipboard::SetData(uint32_t format, const uint8_t* data, int32_t size) {
  if (data == nullptr || size <= 0) return;
  // Blocks of other formats go as well: after a store under 1, reading 13 throws and GetText falls
  // back to 1.
  blocks_.clear();
  blocks_[format].assign(data, data + size);
}

std::vector<uint8_t> MMemoryClipboard::GetData(uint32_t format) {
  const auto found = blocks_.find(format);
  if (found == blocks_.end())
    ThrowWithReason("No data present in clipboard. ", "The clipboard holds no data of the format.");
  return found->second;
}
