/*
 * Keeps one saved state (settings tree, value bits, shared bytes and the layout version they
 * belong to) and compares later saves and loads with it. ReadValues produces the bits that Repeat
 * compares and Remember stores; Holds reads them itself. Two locks split the work: watchedLock_
 * guards the places to read from and the scratch buffer, lock_ the kept state. Neither is taken
 * while the other is held.
 */
#include "host/MHostLastState.h"

#include "foundation/MSharedBuffer.h"
#include "foundation/threads/MRelaxedAtomic.h"
#include "streams/xml/MXMLItem.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

// The kept bytes are a counted reference behind a plain pointer, so Forget has to give it back.
MHostLastState::~MHostLastState() { Forget(); }

namespace {

using Block = MAudioPlugin::AutomationAdapter;

// A span's elements, each as the bits its writers write, from `into`.
void ReadSpan(const MValueSpan& span, uint64_t* into) {
  const void* a = span.address;
  const auto read = [&](auto bits) {
    for (int32_t i = 0; i < span.count; ++i) into[i] = bits(i);
  };
  // Narrow types pass through their unsigned form, so no sign is extended: an int8 of -1 becomes
  // 255. As bits, 0.0 and -0.0 differ, and a NaN equals the same NaN.
  switch (span.kind) {
    case MValueSpan::PlainDouble:
      return read([a](int32_t i) { return std::bit_cast<uint64_t>(LoadWhole(static_cast<const double*>(a)[i])); });
    case MValueSpan::PlainFloat:
      return read(
          [a](int32_t i) { return uint64_t(std::bit_cast<uint32_t>(LoadWhole(static_cast<const float*>(a)[i]))); });
    case MValueSpan::PlainInt8:
      return read([a](int32_t i) { return uint64_t(uint8_t(LoadWhole(static_cast<const int8_t*>(a)[i]))); });
    case MValueSpan::RelaxedDouble:
      return read(
          [a](int32_t i) { return std::bit_cast<uint64_t>(static_cast<const MRelaxedAtomic<double>*>(a)[i].Load()); });
    case MValueSpan::RelaxedInt32:
      return read(
          [a](int32_t i) { return uint64_t(uint32_t(static_cast<const MRelaxedAtomic<int32_t>*>(a)[i].Load())); });
    case MValueSpan::RelaxedUInt8:
      return read([a](int32_t i) { return uint64_t(static_cast<const MRelaxedAtomic<uint8_t>*>(a)[i].Load()); });
    case MValueSpan::AtomicBool:
      return read([a](int32_t i) {
        return uint64_t(static_cast<const std::atomic<bool>*>(a)[i].load(std::memory_order_relaxed) ? 1 : 0);
      });
  }
}

}  // namespace

void MHostLastState::ReadValues(MAudioPlugin& plugin, std::vector<uint64_t>& into) {
  std::lock_guard<std::mutex> guard(watchedLock_);
  const uint32_t layout = plugin.GetAutomationLayoutVersion();
  // The cached addresses and block pointers are used for as long as this version stands, so they
  // must stay valid until it changes.
  if (watched_.layout != layout) {
    // The blocks GetParameterValues reads, each by its memory where it can
    // tell it.
    watched_.spans.clear();
    watched_.others.clear();
    const int32_t n = std::max(0, plugin.GetParameterCount());
    MValueSpan spans[Block::kMaxValueSpans];
    for (int32_t b = 0; b < plugin.GetAutomationAdapterCount(); ++b) {
      Block* block = plugin.GetAutomationAdapterAt(b);
      const int32_t first = block->firstIndex;
      if (block->temporary || first < 0 || first >= n || block->count <= 0) continue;
      const int32_t k = block->GetValueSpans(spans, Block::kMaxValueSpans);
      // A negative answer means the block cannot tell its memory; 0 is a valid answer that adds no
      // spans.
      if (k < 0)
        watched_.others.push_back(block);
      else
        watched_.spans.insert(watched_.spans.end(), spans, spans + k);
    }
    // Set last: if filling the lists throws, the old version remains and the next call builds them
    // again.
    watched_.layout = layout;
  }
  size_t size = 0;
  // A negative span count adds nothing here and moves nothing below, so size and writes agree.
  // Spans of 3 and 2 with another block of 4 make 9 elements, the block's starting at index 5.
  for (const MValueSpan& span : watched_.spans) size += size_t(std::max(0, span.count));
  for (const Block* block : watched_.others) size += size_t(block->count);
  into.resize(size);
  uint64_t* at = into.data();
  for (const MValueSpan& span : watched_.spans) {
    ReadSpan(span, at);
    at += std::max(0, span.count);
  }
  for (Block* block : watched_.others) {
    scratch_.resize(size_t(block->count));
    block->GetValues(scratch_.data());
    for (double value : scratch_) *at++ = std::bit_cast<uint64_t>(value);
  }
}

bool MHostLastState::SameLocked(MAudioPlugin& plugin, const MXMLItem& settings,
                                const std::vector<uint64_t>& values) const {
  // The tree comparison comes last, reached only when the layout and all the value bits already
  // match.
  return bytes_ != nullptr && settings_ != nullptr && layout_ == plugin.GetAutomationLayoutVersion() &&
         values == values_ && settings.IsSameAs(*settings_);
}

MSharedBuffer* MHostLastState::Repeat(MAudioPlugin& plugin, const MXMLItem& settings,
                                      const std::vector<uint64_t>& values) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!SameLocked(plugin, settings, values)) return nullptr;
  // The caller's reference is added under lock_, so a Forget on another thread cannot release the
  // bytes between the check and the return.
  bytes_->AddRef();
  return bytes_;
}

bool MHostLastState::Holds(MAudioPlugin& plugin, const MXMLItem& settings, const uint8_t* bytes, int64_t size) {
  {
    // Other bytes, the usual case of a load, read nothing more.
    std::lock_guard<std::mutex> guard(lock_);
    if (bytes_ == nullptr || bytes == nullptr || size != int64_t(bytes_->GetSize()) ||
        std::memcmp(bytes, bytes_->GetData(), size_t(size)) != 0)
      return false;
  }
  // Read without lock_, so a Remember or Forget may come in between; that is why the bytes are
  // compared again below along with the settings and values.
  std::vector<uint64_t> values;
  ReadValues(plugin, values);
  std::lock_guard<std::mutex> guard(lock_);
  return bytes_ != nullptr && size == int64_t(bytes_->GetSize()) &&
         std::memcmp(bytes, bytes_->GetData(), size_t(size)) == 0 && SameLocked(plugin, settings, values);
}

void MHostLastState::Remember(MAudioPlugin& plugin, std::unique_ptr<MXMLItem> tree, int32_t settingsCount,
                              std::vector<uint64_t> values, MSharedBuffer* bytes) {
  if (tree == nullptr || bytes == nullptr) return Forget();
  // Runs from the end so that a deletion does not shift the indexes still to come: with 5
  // sub-items and a settingsCount of 3, items 4 and 3 go and 0 to 2 stay.
  for (int32_t i = tree->GetSubItemCount() - 1; i >= std::max(settingsCount, 0); --i)
    MXMLItem::Delete(tree->GetSubItemAt(i));
  // Added before the old bytes are released below, so remembering the same buffer again cannot
  // drop its last reference.
  bytes->AddRef();
  // Declared before the guard and so destroyed after it: the old tree is deleted once lock_ is
  // free.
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
