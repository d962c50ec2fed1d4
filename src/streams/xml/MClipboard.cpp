#include "streams/xml/MClipboard.h"

#include "foundation/MException.h"

#include <cstring>

namespace {

MClipboard::Provider* gProvider = nullptr;

}  // namespace

void MClipboard::SetProvider(Provider* provider) { gProvider = provider; }

MClipboard::Provider* MClipboard::GetProvider() { return gProvider; }

void MClipboard::SetData(uint32_t format, MSharedBuffer* data) {
  if (!gProvider) throw MException(MString("Error opening system clipboard. No clipboard is available."));
  gProvider->SetData(format, data ? data->GetData() : nullptr, data ? int32_t(data->GetSize()) : 0);
}

void MClipboard::GetData(uint32_t format, MSharedBuffer* data) {
  if (!gProvider) throw MException(MString("Error accessing clipboard. No clipboard is available."));
  const std::vector<uint8_t> block = gProvider->GetData(format);
  if (!data->Reallocate(uint32_t(block.size()))) throw MException(MString("System memory error occured. "));
  if (!block.empty()) std::memcpy(data->GetData(), block.data(), block.size());
}

void MMemoryClipboard::SetData(uint32_t format, const uint8_t* data, int32_t size) {
  blocks_.clear();
  blocks_[format].assign(data, data + (size > 0 ? size : 0));
}

std::vector<uint8_t> MMemoryClipboard::GetData(uint32_t format) {
  const auto found = blocks_.find(format);
  if (found == blocks_.end()) throw MException(MString("No data present in clipboard. "));
  return found->second;
}
