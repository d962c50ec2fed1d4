#pragma once
// Name tables of the enumerations and their lookups. Enumerated settings are
// stored by name: an enumeration is declared by a table of names in value
// order; its value-to-name function indexes the table and its name-to-value
// function finds the name, ignoring case, in a small chained hash that is
// built from the table on the first lookup that needs it.
//
// An enumeration stored by name is declared beside its owner: the enum and
// its MEnumDeclaration specialisation in the owner's header, the table in
// the owner's .cpp. The names are the vocabulary of stored files and of
// style and control definitions: never change or reorder one.
//
//   MString name = MEnumNames<MColorOp>::GetName(MColorOp::Alphablend);
//   MColorOp op = MEnumNames<MColorOp>::ParseName(text);
//
// Any thread may call GetName and Parse. The hash is built exactly once
// (under a once-only guard) and read without locks afterwards.

#include "foundation/MString.h"

#include <atomic>
#include <cstdint>
#include <mutex>

// One enumeration's declaration.
struct MEnumTable {
  const char* const* names;  // value order; a null entry is the empty text
  int32_t nameCount;         // entries of `names`: count, or more for names read by position only
  int32_t count;             // N, the values the name lookup knows
  int32_t emptyValue;        // what an empty text parses to
  int32_t missValue;         // what a name outside the table parses to ...
  const char* missError;     // ... unless this is set: then MException with the text in place of {0}
};

class MEnumNameHash {
 public:
  // `storage` holds 2 x table.count entries and lives as long as the hash.
  constexpr MEnumNameHash(const MEnumTable& table, uint32_t* storage) noexcept
      : table_(&table), slot_(storage), next_(storage + table.count) {}
  MEnumNameHash(const MEnumNameHash&) = delete;
  MEnumNameHash& operator=(const MEnumNameHash&) = delete;

  // Hash of the first k characters (8-bit bytes sign-extended, 16-bit units
  // as they are; A-Z folded to lower case); 1 when k is 0.
  static uint32_t HashPrefix(const MString& text, int32_t k) noexcept;
  static uint32_t HashPrefix(const char* text, int32_t k) noexcept;

  // The name of `value` as a static string referring to the table's text
  // (the empty text for a null entry or a value outside the table).
  MString GetName(int32_t value) const noexcept;

  // The value whose name equals `text` without regard to case. An empty text
  // gives the empty-text value without building the hash; a name outside the
  // table gives the miss value or throws the table's MException.
  int32_t Parse(const MString& text) const;

  // The value whose name equals `text`, or -1; builds the hash first.
  int32_t Find(const MString& text) const;

  const MEnumTable& GetTable() const noexcept { return *table_; }
  // Inspection of the built hash.
  bool IsBuilt() const noexcept { return built_.load(std::memory_order_acquire); }
  int32_t GetPrefixLength() const;
  uint32_t GetSlot(int32_t index) const;
  uint32_t GetNext(int32_t index) const;

 private:
  void EnsureBuilt() const;
  void Build() const;

  const MEnumTable* table_;
  uint32_t* slot_;  // N entries: the value each slot holds
  uint32_t* next_;  // N entries: the next slot of the chain, N at its end
  mutable int32_t prefixLength_ = 1;
  mutable std::once_flag once_;
  mutable std::atomic<bool> built_{false};
};

// Specialised for every enumeration: static const MEnumNameHash& Names().
template <class E>
struct MEnumDeclaration;

// The two functions of an enumeration E.
template <class E>
struct MEnumNames {
  static MString GetName(E value) noexcept { return MEnumDeclaration<E>::Names().GetName(static_cast<int32_t>(value)); }
  static E ParseName(const MString& text) { return static_cast<E>(MEnumDeclaration<E>::Names().Parse(text)); }
};
