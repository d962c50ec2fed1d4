#include "host/MHostLastState.h"

#include "foundation/MSharedBuffer.h"
#include "plugin/MAudioPlugin.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <cstring>

MHostLastState::~MHostLastState() { Forget(); }

bool MHostLastState::SameValues(const std::vector<double>& a, const std::vector<double>& b) {
  // Bit for bit: a value that is not a number is the same only as itself.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

bool MHostLastState::SameLocked(MAudioPlugin& plugin, const MXMLItem& settings,
                                const std::vector<double>& values) const {
  return bytes_ != nullptr && settings_ != nullptr && layout_ == plugin.GetAutomationLayoutVersion() &&
         SameValues(values, values_) && settings.IsSameAs(*settings_);
}

MSharedBuffer* MHostLastState::Repeat(MAudioPlugin& plugin, const MXMLItem& settings,
                                      const std::vector<double>& values) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!SameLocked(plugin, settings, values)) return nullptr;
  bytes_->AddRef();
  return bytes_;
}

bool MHostLastState::Holds(MAudioPlugin& plugin, const MXMLItem& settings, const std::vector<double>& values,
                           const uint8_t* bytes, int64_t size) {
  std::lock_guard<std::mutex> guard(lock_);
  return bytes_ != nullptr && bytes != nullptr && size == int64_t(bytes_->GetSize()) &&
         std::memcmp(bytes, bytes_->GetData(), size_t(size)) == 0 && SameLocked(plugin, settings, values);
}

void MHostLastState::Remember(MAudioPlugin& plugin, std::unique_ptr<MXMLItem> tree, int32_t settingsCount,
                              std::vector<double> values, MSharedBuffer* bytes) {
  if (tree == nullptr || bytes == nullptr) return Forget();
  for (int32_t i = tree->GetSubItemCount() - 1; i >= std::max(settingsCount, 0); --i)
    MXMLItem::Delete(tree->GetSubItemAt(i));
  bytes->AddRef();
  std::unique_ptr<MXMLItem> dropped;
  std::lock_guard<std::mutex> guard(lock_);
  dropped = std::move(settings_);
  settings_ = std::move(tree);
  values_ = std::move(values);
  layout_ = plugin.GetAutomationLayoutVersion();
  if (bytes_ != nullptr) bytes_->Release();
  bytes_ = bytes;
}

void MHostLastState::Forget() {
  std::lock_guard<std::mutex> guard(lock_);
  settings_.reset();
  values_.clear();
  layout_ = ~0u;
  if (bytes_ != nullptr) bytes_->Release();
  bytes_ = nullptr;
}
