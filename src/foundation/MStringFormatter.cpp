/*
 * Builds text from a format with numbered placeholders such as "{0}". Create parses the format
 * once: literal text goes into the result, and a placeholder leaves only a slot with its position
 * and options. The AddArgument overloads render a value by the options of the next slot and hand
 * it to Insert, which puts it into the result and moves the slots still to be filled. Arguments
 * are matched by call order, the first to index 0. Copies of a formatter share one block, so an
 * argument added through one shows in the others.
 */
#include "foundation/MStringFormatter.h"

#include "foundation/Heap.h"
#include "foundation/MException.h"

#include <atomic>
#include <new>

namespace {

constexpr int32_t kSlots = 32;
constexpr uint8_t kHexadecimal = 1;
constexpr uint8_t kSignShown = 2;
// Widest integer text a slot may ask for (the integer texts' buffer).
constexpr int32_t kMaxWidth = 86;
constexpr int32_t kMaxPrecision = 99;

struct Slot {
  int32_t position = -1;
  uint8_t flags = 0;
  uint8_t width = 0;
  uint8_t fill = ' ';
  uint8_t precision = 4;
  uint8_t order = 0;
};

}  // namespace

struct MStringFormatter::Block {
  int32_t refs = 1;
  Slot slots[kSlots];
  MString result;
  // One past the highest index parsed, not the number of placeholders: "{5}" alone gives 6.
  int32_t slotCount = 0;
  int32_t nextArgument = 0;
};

void MStringAppender::Flush() noexcept {
  if (count_ == 0) return;
  target_->Append(buffer_, count_);
  count_ = 0;
}

namespace {

// Reads an optional '-' and decimal digits from at most `limit` characters,
// stopping at the first other character (not consumed). No digit gives 0.
int32_t ReadNumber(const MString& format, int32_t& i, int limit) {
  int32_t sign = 1;
  int32_t value = 0;
  int taken = 0;
  // The sign uses up one of the `limit` characters: with limit 3, "-123" gives -12 and leaves the
  // 3 unread.
  if (taken < limit && format.GetChar(i) == u'-') {
    sign = -1;
    ++i, ++taken;
  }
  while (taken < limit) {
    char16_t c = format.GetChar(i);
    if (c < u'0' || c > u'9') break;
    value = value * 10 + (c - u'0');
    ++i, ++taken;
  }
  return sign * value;
}

uint8_t Clamp(int32_t value, int32_t high) {
  return static_cast<uint8_t>(value < 0 ? 0 : (value > high ? high : value));
}

[[noreturn]] void ThrowEndsInArgument() {
  throw MException(MString("Formatting string ends in an argument specification."));
}

}  // namespace

MStringFormatter MStringFormatter::Create(const MString& format) {
  void* memory = vellisant::detail::HeapAlloc(sizeof(Block));
  MStringFormatter handle(memory ? new (memory) Block() : nullptr);
  if (!handle.block_) return handle;  // no memory: an empty formatter
  Block& b = *handle.block_;
  MStringAppender literal(&b.result);
  const int32_t end = format.GetLength();
  int32_t i = 0;
  for (;;) {
    // Past the end, GetChar gives 0: the format's terminator.
    char16_t c = i < end ? format.GetChar(i) : 0;
    if (c == 0) break;
    if (c == u'{' && format.GetChar(i + 1) == u'{') {
      literal.AppendChar(u'{');
      i += 2;
      continue;
    }
    // Outside a placeholder '}' makes the next character literal, so "}}" gives "}" and "}{" gives
    // "{". As the last character it is dropped.
    if (c == u'}') {
      char16_t next = format.GetChar(i + 1);
      if (next == 0) break;
      literal.AppendChar(next);
      i += 2;
      continue;
    }
    if (c != u'{') {
      literal.AppendChar(c);
      ++i;
      continue;
    }
    ++i;
    // "{}" is index 0. At most three characters belong to the index, so "{00008}" is index 0 with
    // fill '0' and width 8.
    int32_t index = ReadNumber(format, i, 3);
    Slot parsed;
    for (;;) {
      char16_t s = format.GetChar(i++);
      if (s == 0) ThrowEndsInArgument();
      if (s == u'}') break;
      switch (s) {
        case u'x':
          parsed.flags |= kHexadecimal;
          break;
        case u'+':
          parsed.flags |= kSignShown;
          break;
        case u' ':
        case u'0':
          parsed.fill = static_cast<uint8_t>(s);
          parsed.width = Clamp(ReadNumber(format, i, 2), kMaxWidth);
          break;
        case u'.':
          parsed.precision = Clamp(ReadNumber(format, i, 2), kMaxPrecision);
          break;
        default:
          break;
      }
    }
    // An index outside the slots has nowhere to go: the placeholder vanishes.
    if (index < 0 || index >= kSlots) continue;
    // The appender may still hold literal characters that are not in the result yet, so both
    // lengths count.
    parsed.position = b.result.GetLength() + literal.GetCount();
    if (index + 1 > b.slotCount) b.slotCount = index + 1;
    // Ranks placeholders that touch. In "{1}{0}" both sit at position 0, slot 1 with order 0 and
    // slot 0 with order 1. Argument 0 goes in first and leaves slot 1 in place, so argument 1
    // lands before it.
    int32_t order = 0;
    for (int32_t j = 0; j < b.slotCount; ++j)
      if (j != index && b.slots[j].position == parsed.position) ++order;
    parsed.order = static_cast<uint8_t>(order);
    // A repeated index overwrites its slot: in "{0} {0}" only the second placeholder receives the
    // argument.
    b.slots[index] = parsed;
  }
  literal.Flush();
  return handle;
}

MStringFormatter::MStringFormatter(const MStringFormatter& other) noexcept : block_(other.block_) {
  if (block_) std::atomic_ref<int32_t>(block_->refs).fetch_add(1, std::memory_order_relaxed);
}

MStringFormatter& MStringFormatter::operator=(const MStringFormatter& other) noexcept {
  if (block_ == other.block_) return *this;
  // Takes the new reference before the old one is dropped; clearing keep.block_ below hands that
  // reference to this object.
  MStringFormatter keep(other);
  Release();
  block_ = keep.block_;
  keep.block_ = nullptr;
  return *this;
}

void MStringFormatter::Release() noexcept {
  if (!block_) return;
  // Acquire-release lets the last holder see the other holders' writes before it destroys the
  // block.
  if (std::atomic_ref<int32_t>(block_->refs).fetch_sub(1, std::memory_order_acq_rel) == 1) {
    block_->~Block();
    vellisant::detail::HeapFree(block_);
  }
  block_ = nullptr;
}

MString MStringFormatter::GetResult() const noexcept { return block_ ? block_->result : MString(); }

MStringFormatter& MStringFormatter::Insert(const MString& text) noexcept {
  if (!block_) return *this;
  Block& b = *block_;
  // Counts dropped arguments too, so later ones keep their index.
  int32_t k = b.nextArgument++;
  // An argument without a placeholder is dropped.
  if (k >= b.slotCount || b.slots[k].position < 0) return *this;
  const Slot& slot = b.slots[k];
  int32_t p = slot.position < b.result.GetLength() ? slot.position : b.result.GetLength();
  int32_t before = b.result.GetLength();
  b.result.Insert(p, text);
  // Measured rather than taken from `text`, because an insertion that gets no memory leaves the
  // result unchanged and the slots must then stay put.
  int32_t added = b.result.GetLength() - before;
  // Lower slots have had their turn. Unused slots hold -1 and never match, as p is at least 0.
  for (int32_t j = k + 1; j < b.slotCount; ++j) {
    Slot& other = b.slots[j];
    if (other.position > p || (other.position == p && other.order > slot.order)) other.position += added;
  }
  return *this;
}

MStringFormatter& MStringFormatter::AddArgument(const MString& text) noexcept { return Insert(text); }

MStringFormatter& MStringFormatter::AddArgument(const char* text) noexcept { return Insert(MString(text)); }

MStringFormatter& MStringFormatter::AddArgument(int64_t value) noexcept {
  // Checked before the slot array is indexed; the empty text still advances the argument counter.
  if (!block_ || block_->nextArgument >= kSlots) return Insert(MString());
  const Slot& slot = block_->slots[block_->nextArgument];
  MString text = IntegerToString(value, (slot.flags & kHexadecimal) ? 16 : 10, slot.width, slot.fill);
  // The plus comes on top of the padded width: 5 with "{0+04}" gives "+0004". Zero gets no sign.
  if ((slot.flags & kSignShown) && value >= 1) text = "+" + text;
  return Insert(text);
}

MStringFormatter& MStringFormatter::AddArgument(uint64_t value) noexcept {
  if (!block_ || block_->nextArgument >= kSlots) return Insert(MString());
  const Slot& slot = block_->slots[block_->nextArgument];
  MString text = UnsignedToString(value, (slot.flags & kHexadecimal) ? 16 : 10, slot.width, slot.fill);
  if ((slot.flags & kSignShown) && value != 0) text = "+" + text;
  return Insert(text);
}

MStringFormatter& MStringFormatter::AddArgument(double value) noexcept {
  if (!block_ || block_->nextArgument >= kSlots) return Insert(MString());
  const Slot& slot = block_->slots[block_->nextArgument];
  MString text = DoubleToString(value, slot.precision);
  // Values up to 1e-20 count as zero. The test uses the value, not its rounded text: 0.001 with
  // "{0+.2}" gives "+0.00".
  if ((slot.flags & kSignShown) && value - 1e-20 > 0) text = "+" + text;
  return Insert(text);
}
