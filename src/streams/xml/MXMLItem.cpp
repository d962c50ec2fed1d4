/*
 * Builds, searches, copies, compares and walks the item trees of settings documents. An item owns
 * its attributes, sorted by name for binary search, and its subitems in document order, which are
 * also chained to their siblings. HasAttribute and HasSubItem remember what they found for the
 * getter called next, so code that removes an entry must clear that memory. Copies, comparisons
 * and deletions run from work lists instead of the call stack. The iterators at the end walk one
 * item's subitems by name or a whole subtree, parents before children.
 */
#include "streams/xml/MXMLItem.h"

#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "streams/MMemoryStream.h"
#include "streams/xml/MXMLBlocks.h"
#include "streams/xml/MXMLRandom.h"
#include "streams/xml/MXMLText.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

int32_t CompareNames(const MString& a, const MString& b) { return MXMLText::CompareNamesQuickly(a, b); }

[[noreturn]] void Throw(const char* message) { throw MException(MString(), MString(message), 0); }

[[noreturn]] void ThrowWithName(const char* format, const MString& name) {
  throw MException(MString(), MStringFormatter::Create(MString(format)).AddArgument(name).GetResult(), 0);
}

// The items' pool.
constinit MXMLBlocks itemBlocks(sizeof(MXMLItem));
constinit MXMLBlocksDrainer itemBlocksDrainer(itemBlocks);

}  // namespace

// Only requests of exactly the item's size use the pool; another size, as a larger derived class
// would ask for, goes to the heap.
void* MXMLItem::operator new(size_t size) { return itemBlocks.Take(size); }

void MXMLItem::operator delete(void* block, size_t size) noexcept { itemBlocks.Give(block, size); }

MXMLItem::MXMLItem(const MString& name) : name(name) {}

MXMLItem::MXMLItem(MXMLItem* parent, const MString& name) : name(name) {
  if (parent) Link(parent);
}

// Appends this item as the parent's last subitem. The sibling pointers and the parent's list
// describe the same order, so a change to one needs the same change to the other. The depth is
// taken from the parent now, so the parent must already have its own.
void MXMLItem::Link(MXMLItem* parent) {
  parent_ = parent;
  depth_ = parent->depth_ + 1;
  const int32_t count = parent->subItems_.GetCount();
  if (count > 0) {
    MXMLItem* last = parent->subItems_.GetAt(count - 1);
    last->next_ = this;
    previous_ = last;
  }
  parent->subItems_.Add(this);
}

MXMLItem::~MXMLItem() {
  userData_.Reset();
  attributes_.Clear(false);
  DeleteSubItems();
}

// Deletes the subtree from a work list: each item's subitems are taken over
// before the item goes, so no destructor ever recurses.
void MXMLItem::DeleteSubItems() {
  // Cleared first, as the item it points to is about to be deleted.
  rememberedSubItem_ = nullptr;
  if (subItems_.GetCount() == 0) return;
  std::vector<MXMLItem*> pending;
  for (int32_t i = 0; i < subItems_.GetCount(); ++i) pending.push_back(subItems_.GetAt(i));
  // Empties the list but leaves the items alive: from here on they belong to the work list.
  subItems_.Clear(true);
  while (!pending.empty()) {
    MXMLItem* item = pending.back();
    pending.pop_back();
    for (int32_t i = 0; i < item->subItems_.GetCount(); ++i) pending.push_back(item->subItems_.GetAt(i));
    // With its list emptied, the item's destructor finds no subitems and returns at once from its
    // own DeleteSubItems.
    item->subItems_.Clear(true);
    delete item;
  }
}

// The name, the user data and the item's place in its tree stay; Assign relies on this to refill
// an item where it stands.
void MXMLItem::ClearContent() {
  attributes_.Clear(false);
  rememberedAttribute_ = nullptr;
  value.Clear();
  writtenForm_.reset();
  DeleteSubItems();
}

int32_t MXMLItem::GetAttributeCount() const { return attributes_.GetCount(); }

const MAttribute& MXMLItem::GetAttributeAt(int32_t index) const { return *attributes_.GetAtChecked(index); }

// Binary search that stops at the first hit, so of two equal names it may return either. With an
// even number of names left it probes the lower of the middle two: for indexes 0 to 3, index 1.
// One name left is compared directly.
int32_t MXMLItem::FindAttribute(const MString& key) const {
  const MXMLText::NameKey search(key);
  int32_t first = 0;
  int32_t last = attributes_.GetCount() - 1;
  while (first <= last) {
    const int32_t n = last - first + 1;
    const int32_t half = n / 2;
    if (half == 0) return search.IsSameAs(attributes_.GetAt(first)->name) ? first : -1;
    const int32_t mid = (n & 1) ? first + half : first + half - 1;
    const int32_t r = search.CompareWith(attributes_.GetAt(mid)->name);
    if (r == 0) return mid;
    // The result tells how the stored name stands to the key: above 0 the name sorts after the
    // key, so the search goes on in the lower part.
    if (r > 0) {
      last = mid - 1;
    } else {
      first = mid + 1;
    }
  }
  return -1;
}

// Finds the first index whose name is not below the key, which is the count when all names are
// below it. For names b, d, f the key d gives 1 and same is true; the key e gives 2 and same is
// false, which is where e would have to be inserted.
int32_t MXMLItem::GetAttributePlace(const MString& key, bool* same) const {
  const MXMLText::NameKey search(key);
  int32_t index = 0;
  int32_t count = attributes_.GetCount();
  // Whether the name at `index` (the last one found not below the key,
  // where the search ends) is the key.
  bool found = false;
  while (count > 0) {
    const int32_t half = count / 2;
    const int32_t r = search.CompareWith(attributes_.GetAt(index + half)->name);
    if (r < 0) {
      index += half + 1;
      count -= half + 1;
    } else {
      count = half;
      // Overwritten at each name not below the key, as that name becomes the new candidate for the
      // final index. An earlier hit on an equal name further right is thus replaced by the answer
      // for the name finally returned.
      found = r == 0;
    }
  }
  if (same != nullptr) *same = found;
  return index;
}

void MXMLItem::SetAttribute(const MString& key, const MString& newValue) {
  bool found = false;
  const int32_t index = GetAttributePlace(key, &found);
  if (found) {
    // A document read with the name twice: the one the lookups find.
    const bool twice =
        index + 1 < attributes_.GetCount() && MXMLText::NameKey(key).IsSameAs(attributes_.GetAt(index + 1)->name);
    // With names a, a, b the place of a is 0, but FindAttribute probes index 1 first and returns
    // that. Writing to index 0 would leave the getters with the old value.
    attributes_.GetAt(twice ? FindAttribute(key) : index)->value = newValue;
    return;
  }
  // Inserting at the place found keeps the names sorted, which both searches depend on.
  attributes_.InsertAt(index, new MAttribute(key, newValue));
}

// Adds with one comparison when attributes arrive in name order. A key equal to the last name or
// below it is refused and the list left unchanged, so the caller has to use another way, such as
// SetAttribute, for it.
bool MXMLItem::AppendAttributeIfLast(const MString& key, const MString& newValue) {
  const int32_t count = attributes_.GetCount();
  if (count > 0 && CompareNames(attributes_.GetAt(count - 1)->name, key) >= 0) return false;
  attributes_.Add(new MAttribute(key, newValue));
  return true;
}

void MXMLItem::ReserveAttributes(int32_t count) { attributes_.GetList().Reserve(count); }

void MXMLItem::SetIntAttribute(const MString& key, int64_t number) {
  SetAttribute(key, MString::FromInteger(number, 10, 0, u' '));
}

void MXMLItem::SetDoubleAttribute(const MString& key, double number) { SetAttribute(key, DoubleToString(number, 12)); }

void MXMLItem::ForgetAttribute() { rememberedAttribute_ = nullptr; }

bool MXMLItem::HasAttribute(const MString& key) {
  const int32_t index = FindAttribute(key);
  // A failed search clears the memory too, so GetAttribute then throws instead of returning the
  // value of an earlier hit.
  rememberedAttribute_ = index >= 0 ? attributes_.GetAt(index) : nullptr;
  return rememberedAttribute_ != nullptr;
}

MString MXMLItem::GetAttribute() const {
  if (!rememberedAttribute_)
    Throw("There is no attribute in the cache. Previous call to HasAttribute probably did not succeed.");
  return rememberedAttribute_->value;
}

MString MXMLItem::GetAttributeOrDefault(const MString& key, const MString& defaultValue) const {
  const int32_t index = FindAttribute(key);
  return index >= 0 ? attributes_.GetAt(index)->value : defaultValue;
}

MString MXMLItem::GetRequiredAttribute(const MString& key) const {
  const int32_t index = FindAttribute(key);
  if (index < 0) ThrowWithName("Could not find required attribute ({0}).", key);
  return attributes_.GetAt(index)->value;
}

void MXMLItem::RemoveAttribute(const MString& key) {
  const int32_t index = FindAttribute(key);
  if (index < 0) return;
  // Must come before the removal, which deletes the attribute; GetAttribute would otherwise read
  // freed memory.
  if (attributes_.GetAt(index) == rememberedAttribute_) rememberedAttribute_ = nullptr;
  attributes_.RemoveAt(index, false);
}

int32_t MXMLItem::GetSubItemCount() const { return subItems_.GetCount(); }

MXMLItem* MXMLItem::GetSubItemAt(int32_t index) const { return subItems_.GetAtChecked(index); }

// Subitems are not sorted, so this scans them in document order and the first of several equal
// names wins. The remembered item is replaced on every call, by null when nothing matches.
bool MXMLItem::HasSubItem(const MString& key) {
  rememberedSubItem_ = nullptr;
  const MXMLText::NameKey search(key);
  for (int32_t i = 0; i < subItems_.GetCount(); ++i) {
    MXMLItem* item = subItems_.GetAt(i);
    if (search.IsSameAs(item->name)) {
      rememberedSubItem_ = item;
      break;
    }
  }
  return rememberedSubItem_ != nullptr;
}

MXMLItem* MXMLItem::GetSubItem() const {
  if (!rememberedSubItem_)
    Throw("There is no subitem in the cache. Previous call to HasSubItem probably did not succeed.");
  return rememberedSubItem_;
}

MXMLItem* MXMLItem::GetRequiredSubItem(const MString& key) const {
  const MXMLText::NameKey search(key);
  for (int32_t i = 0; i < subItems_.GetCount(); ++i) {
    MXMLItem* item = subItems_.GetAt(i);
    if (search.IsSameAs(item->name)) return item;
  }
  ThrowWithName("Could not find required subitem ({0}).", key);
}

MXMLItem* MXMLItem::GetOrAddSubItem(const MString& key) {
  const MXMLText::NameKey search(key);
  for (int32_t i = 0; i < subItems_.GetCount(); ++i) {
    MXMLItem* item = subItems_.GetAt(i);
    if (search.IsSameAs(item->name)) return item;
  }
  // The constructor links the new item in as the last subitem, so this item owns it and the caller
  // must not delete it directly.
  return new MXMLItem(this, key);
}

MXMLItem* MXMLItem::FindSubItemByAttribute(const MString& key, const MString& attributeName,
                                           const MString& attributeValue) {
  for (int32_t i = 0; i < subItems_.GetCount(); ++i) {
    MXMLItem* item = subItems_.GetAt(i);
    if (CompareNames(item->name, key) != 0) continue;
    // HasAttribute makes the candidate remember the attribute for GetAttribute, so this search
    // changes what the subitems it tests remember. The value is compared by the rules for names,
    // not by SameText. This item's own remembered subitem is not set.
    if (item->HasAttribute(attributeName) && CompareNames(item->GetAttribute(), attributeValue) == 0) return item;
  }
  return nullptr;
}

// The way to remove an item that has a parent: the destructor touches neither siblings nor parent,
// so the links have to be mended here before the item goes. An item without a parent is simply
// deleted, and null is ignored.
void MXMLItem::Delete(MXMLItem* item) {
  if (!item) return;
  MXMLItem* parent = item->parent_;
  if (!parent) {
    delete item;
    return;
  }
  if (item->previous_) item->previous_->next_ = item->next_;
  if (item->next_) item->next_->previous_ = item->previous_;
  if (parent->rememberedSubItem_ == item) parent->rememberedSubItem_ = nullptr;
  // From the end: a list trimmed from its end loses each item at once.
  for (int32_t i = parent->subItems_.GetCount() - 1; i >= 0; --i) {
    if (parent->subItems_.GetAt(i) == item) {
      // Removes the entry and deletes the item with its whole subtree.
      parent->subItems_.RemoveAt(i, false);
      return;
    }
  }
}

// Meant for an item that has no attributes yet, as at each call here: appending to a filled list
// could break the name order.
void MXMLItem::CopyAttributesFrom(const MXMLItem& source) {
  // The source's list is sorted already; appending keeps it so.
  attributes_.GetList().Reserve(attributes_.GetCount() + source.attributes_.GetCount());
  for (int32_t i = 0; i < source.attributes_.GetCount(); ++i) {
    const MAttribute* a = source.attributes_.GetAt(i);
    attributes_.Add(new MAttribute(a->name, a->value));
  }
}

// Climbs from the given item to its root, so the cost is its depth. An item contains itself, and
// null is contained in nothing.
bool MXMLItem::Contains(const MXMLItem* item) const {
  for (; item; item = item->parent_) {
    if (item == this) return true;
  }
  return false;
}

// Copies from a work list rather than by recursion, so deep trees cannot
// exhaust the stack. A source that overlaps this item is copied aside first.
void MXMLItem::CopySubItemsFrom(const MXMLItem& source, MXMLItem* parent, int32_t depth) {
  // Only the item's own back pointer and depth are set; it is not entered in the parent's list,
  // which the caller must have done where it is wanted.
  parent_ = parent;
  depth_ = depth;
  if (source.Contains(this)) {
    MXMLItem copy(source.name);
    copy.CopySubItemsFrom(source, nullptr, 0);
    // The copy has no parent and so cannot contain this item: the second call takes the direct way
    // below.
    CopySubItemsFrom(copy, parent, depth);
    return;
  }
  std::vector<std::pair<const MXMLItem*, MXMLItem*>> pending{{&source, this}};
  while (!pending.empty()) {
    auto [from, to] = pending.back();
    pending.pop_back();
    to->subItems_.GetList().Reserve(to->subItems_.GetCount() + from->subItems_.GetCount());
    for (int32_t i = 0; i < from->subItems_.GetCount(); ++i) {
      const MXMLItem* child = from->subItems_.GetAt(i);
      // Each new item is linked to its parent at once, so siblings keep their order even though
      // the work list is emptied from its end.
      MXMLItem* copy = new MXMLItem(to, child->name);
      copy->value = child->value;
      copy->writtenForm_ = child->writtenForm_;
      copy->CopyAttributesFrom(*child);
      if (child->subItems_.GetCount() > 0) pending.emplace_back(child, copy);
    }
  }
}

void MXMLItem::ReadWrittenForm() {
  if (writtenForm_ == nullptr) return;
  // The form's bytes in a document of their own, as a save writes them.
  MXMLItem holder{MString("settings")};
  (new MXMLItem(&holder, name))->Assign(*this);
  MMemoryStream text;
  holder.Save(text, true, MString("utf-8"));
  text.Seek(0, MStream::kFromBeginning);
  MXMLItem read{MString("settings")};
  // Checked before Assign, so text that does not load, or that holds anything but one element,
  // leaves this item as it was.
  if (!read.Load(text) || read.GetSubItemCount() != 1) throw MException(MString("Invalid settings element."));
  Assign(*read.GetSubItemAt(0));
}

MXMLItem& MXMLItem::Assign(const MXMLItem& source) {
  if (&source == this) return *this;
  if (Contains(&source) || source.Contains(this)) {
    // Emptying this item would delete the source, or the copy would grow
    // the source while it is read: copy it aside first.
    MXMLItem copy(source.name);
    copy.value = source.value;
    copy.writtenForm_ = source.writtenForm_;
    copy.CopyAttributesFrom(source);
    copy.CopySubItemsFrom(source, nullptr, 0);
    // The copy stands outside both trees, so this call cannot come back to this branch.
    return Assign(copy);
  }
  ClearContent();
  name = source.name;
  value = source.value;
  writtenForm_ = source.writtenForm_;
  CopyAttributesFrom(source);
  // Passing its own parent and depth keeps the item where it is in its tree while its content,
  // name included, is replaced.
  CopySubItemsFrom(source, parent_, depth_);
  return *this;
}

namespace {

// MString's operator==, the units of two UTF-16 texts compared in one go.
bool SameText(const MString& a, const MString& b) {
  const char16_t* x = a.GetWideText();
  const char16_t* y = b.GetWideText();
  if (!x || !y) return a == b;
  // The lengths are compared first, as memcmp reads as many units from both texts. Equal pointers
  // settle it without reading.
  return a.GetLength() == b.GetLength() && (x == y || std::memcmp(x, y, sizeof(char16_t) * size_t(a.GetLength())) == 0);
}

}  // namespace

bool MXMLItem::IsSameAs(const MXMLItem& other) const {
  // A work list, as for copies: deep trees cannot exhaust the stack. Loads
  // compare small trees often: those fit the fixed part, only larger ones
  // allocate.
  using Pair = std::pair<const MXMLItem*, const MXMLItem*>;
  constexpr int32_t kFixed = 32;
  Pair fixed[kFixed];
  int32_t fixedCount = 0;
  std::vector<Pair> more;
  const auto push = [&](const MXMLItem* a, const MXMLItem* b) {
    if (fixedCount < kFixed)
      fixed[fixedCount++] = Pair(a, b);
    else
      more.emplace_back(a, b);
  };
  push(this, &other);
  // Testing the fixed part is enough: a pair goes to more only when the fixed part is full, and
  // more is emptied first, so fixed is full whenever more holds something. With 40 subitems under
  // the root, 32 go to fixed and 8 to more, and those 8 are taken first.
  while (fixedCount > 0) {
    Pair next;
    if (!more.empty()) {
      next = more.back();
      more.pop_back();
    } else {
      next = fixed[--fixedCount];
    }
    auto [a, b] = next;
    if (!SameText(a->name, b->name) || !SameText(a->value, b->value) || a->writtenForm_ != b->writtenForm_)
      return false;
    const int32_t attributes = a->attributes_.GetCount();
    const int32_t subItems = a->subItems_.GetCount();
    if (attributes != b->attributes_.GetCount() || subItems != b->subItems_.GetCount()) return false;
    // Attributes are compared by position, which works because both lists are sorted by name.
    // Subitems are paired by position too, so the same subitems in another order count as
    // different.
    for (int32_t i = 0; i < attributes; ++i) {
      const MAttribute* x = a->attributes_.GetAt(i);
      const MAttribute* y = b->attributes_.GetAt(i);
      if (!SameText(x->name, y->name) || !SameText(x->value, y->value)) return false;
    }
    for (int32_t i = 0; i < subItems; ++i) push(a->subItems_.GetAt(i), b->subItems_.GetAt(i));
  }
  return true;
}

// Uses up the other tree: each subitem that finds a partner here is deleted from it. When the
// trees overlap, a copy is used up instead and other is not consumed.
void MXMLItem::MixRandomly(MXMLItem& other, bool recursive) {
  if (Contains(&other) || other.Contains(this)) {
    MXMLItem copy(other.name);
    copy.Assign(other);
    MixRandomly(copy, recursive);
    return;
  }
  if (MXMLRandom::Coin()) value = other.value;

  for (int32_t i = 0; i < subItems_.GetCount(); ++i) {
    MXMLItem* mine = subItems_.GetAt(i);
    MXMLItem* theirs = nullptr;
    for (int32_t j = 0; j < other.subItems_.GetCount(); ++j) {
      if (CompareNames(other.subItems_.GetAt(j)->name, mine->name) == 0) {
        theirs = other.subItems_.GetAt(j);
        break;
      }
    }
    if (!theirs) continue;
    // A 1 takes the other subtree whole; 2 or more mixes the two when recursive is set; otherwise
    // this subitem stays as it is.
    const uint32_t die = MXMLRandom::Die();
    if (die == 1) {
      mine->Assign(*theirs);
    } else if (die >= 2 && recursive) {
      mine->MixRandomly(*theirs, true);
    }
    // Taken out whatever the die said, so the loop below sees only subitems without a partner. It
    // also pairs repeated names one to one: a second subitem of that name meets the other's
    // second.
    Delete(theirs);
  }

  for (int32_t j = 0; j < other.subItems_.GetCount(); ++j) {
    const MXMLItem* theirs = other.subItems_.GetAt(j);
    if (!MXMLRandom::Coin()) continue;
    // The newcomer takes over the name, value and attributes but not the subitems.
    MXMLItem* added = new MXMLItem(this, theirs->name);
    added->value = theirs->value;
    added->CopyAttributesFrom(*theirs);
  }

  for (int32_t j = 0; j < other.attributes_.GetCount(); ++j) {
    const MAttribute* a = other.attributes_.GetAt(j);
    if (MXMLRandom::Coin()) SetAttribute(a->name, a->value);
  }
}

void MXMLItemIterator::Init(MXMLItem* item, const MString& name) {
  item_ = item;
  name_ = name;
  // One before the first, as Next advances before it looks.
  index_ = -1;
  current_ = nullptr;
}

MXMLItem* MXMLItemIterator::Next() {
  current_ = nullptr;
  if (!item_) return nullptr;
  const int32_t count = item_->GetSubItemCount();
  while (++index_ < count) {
    MXMLItem* candidate = item_->GetSubItemAt(index_);
    if (CompareNames(candidate->name, name_) == 0) {
      current_ = candidate;
      return current_;
    }
  }
  // Held at the count, so calls after the end go on returning null without the index running away.
  index_ = count;
  return nullptr;
}

MXMLItem* MXMLItemIterator::Current() const {
  if (!current_) Throw("XML item iterator has not been initialized.");
  return current_;
}

// Each stack entry is an item with the index of its subitem visited last, -1 for none yet. Until
// the first Next, Current gives the start item itself, which Next never returns.
void MXMLTreeIterator::Start(MXMLItem* item) {
  stack_.Clear();
  stack_.Add({item, -1});
  current_ = item;
  hold_ = false;
}

// For a root with subitems a and c, where a holds b, the calls give a, b, c and then null. After
// b, the entry of a is used up and popped, and the root's index moves from 0 to 1, which is c.
MXMLItem* MXMLTreeIterator::Next() {
  if (stack_.IsEmpty()) {
    current_ = nullptr;
    return nullptr;
  }
  if (hold_) {
    hold_ = false;
  } else {
    ++Top().index;
  }
  while (Top().index >= Top().item->GetSubItemCount()) {
    stack_.RemoveAt(stack_.GetCount() - 1);
    if (stack_.IsEmpty()) {
      current_ = nullptr;
      return nullptr;
    }
    ++Top().index;
  }
  current_ = Top().item->GetSubItemAt(Top().index);
  // Only items with subitems get an entry, so after a leaf the top entry is still its parent's.
  if (current_->GetSubItemCount() > 0) stack_.Add({current_, -1});
  return current_;
}

MXMLItem* MXMLTreeIterator::Current() const {
  if (!current_) Throw("XML item iterator has not been initialized.");
  return current_;
}

void MXMLTreeIterator::DeleteCurrent() {
  MXMLItem* item = Current();
  // The deleted item's own entry goes with it; its successor moves into its
  // place in the parent's list, so the next step must not advance.
  if (!stack_.IsEmpty() && Top().item == item) stack_.RemoveAt(stack_.GetCount() - 1);
  if (stack_.IsEmpty()) {
    // The walk's start item itself: nothing follows it.
    MXMLItem::Delete(item);
    current_ = nullptr;
    return;
  }
  MXMLItem::Delete(item);
  current_ = nullptr;
  // In the tree a(b), c, deleting a leaves the root's index at 0, where c now stands; the held
  // step makes Next return c instead of passing it. If the last subitem was deleted, the index
  // equals the count and Next climbs as usual.
  hold_ = true;
}

// Without a current item this gives an empty string, just as for a missing attribute, whereas
// GetCachedAttribute throws.
MString MXMLStoreContext::GetAttribute(const MString& key) const {
  return current ? current->GetAttributeOrDefault(key, MString()) : MString();
}

MString MXMLStoreContext::GetCachedAttribute() const {
  if (!current) Throw("There is no attribute in the cache. Previous call to HasAttribute probably did not succeed.");
  // Returns what the last HasAttribute on this same item found, so current must not be changed
  // between the two calls.
  return current->GetAttribute();
}
