#include "foundation/MTranslationTable.h"

#include <atomic>

namespace {
std::atomic<MTranslationTable*> gTranslationTable{nullptr};
}

void SetTranslationTable(MTranslationTable* table) noexcept {
  delete gTranslationTable.exchange(table, std::memory_order_acq_rel);
}

void DeleteTranslationTable() noexcept { SetTranslationTable(nullptr); }

MTranslationTable* GetTranslationTable() noexcept { return gTranslationTable.load(std::memory_order_acquire); }

MString TranslateText(const MString& text, const MString& context) {
  const MTranslationTable* table = GetTranslationTable();
  if (table != nullptr) {
    if (const MString* translation = table->Find(text, context)) return *translation;
  }
  return text;
}
