#pragma once
// Translation of user-facing texts. Every literal that is shown or thrown
// passes through TranslateText; with no table in use (the normal case:
// nothing in the system loads one) the text comes back unchanged.

#include "foundation/MHashTable.h"
#include "foundation/MString.h"

#include <cstdint>

struct MTranslationKey {
  MString text;
  MString context;
};

struct MTranslationKeyTraits {
  static uint32_t Hash(const MTranslationKey& key) noexcept {
    return static_cast<uint32_t>(key.text.HashNoCase() ^ key.context.HashNoCase());
  }
  // Text first, then context, both without regard to case.
  static int32_t Compare(const MTranslationKey& a, const MTranslationKey& b) noexcept {
    int32_t r = CompareNames(a.text, b.text);
    return r != 0 ? r : CompareNames(a.context, b.context);
  }
};

class MTranslationTable {
 public:
  void Add(const MString& text, const MString& context, const MString& translation) {
    entries_.Insert(MTranslationKey{text, context}, translation);
  }
  // The translation, or null when the table has none.
  const MString* Find(const MString& text, const MString& context) const noexcept {
    return entries_.Find(MTranslationKey{text, context});
  }
  int32_t GetCount() const noexcept { return entries_.GetCount(); }

 private:
  MHashTable<MTranslationKey, MString, 256, MTranslationKeyTraits> entries_;
};

// The table in use, null when there is none; the global slot owns it.
// Installing deletes the previous table, so it is done only while no other
// thread translates (module start-up and destruction).
void SetTranslationTable(MTranslationTable* table) noexcept;
MTranslationTable* GetTranslationTable() noexcept;
// Deletes the table in use, if any, and leaves none.
void DeleteTranslationTable() noexcept;

// The translation of `text` in `context`, or a copy of the text. Any thread.
MString TranslateText(const MString& text, const MString& context = MString());
