#pragma once
// The XML settings tree: every state, preset, configuration and clipboard
// copy of the system is an MXMLItem tree, with the data in attributes.
// Element and attribute names match without regard to case (and accents).
// A tree has no lock of its own: its owner guards it.

#include "foundation/MList.h"
#include "foundation/MString.h"
#include "foundation/MTaggedValue.h"
#include "streams/xml/MAttribute.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class MSharedBuffer;
class MStream;
class MXMLWrittenElement;
namespace MEncoding {
class Codec;
}
namespace CorlithInternals {
class MXMLParser;
}

class MXMLItem {
 public:
  using ItemList = MOwnedList<MXMLItem, 2>;
  using AttributeList = MOwnedList<MAttribute, 2>;

  // A root item.
  explicit MXMLItem(const MString& name);
  // An item appended as the last subitem of parent (depth = parent's + 1);
  // a null parent makes a root.
  MXMLItem(MXMLItem* parent, const MString& name);
  // Deletes the whole subtree without recursion, so deep trees cannot
  // exhaust the stack.
  ~MXMLItem();

  MXMLItem(const MXMLItem&) = delete;
  MXMLItem& operator=(const MXMLItem&) = delete;

  // Items come from blocks that items gave back before (MXMLBlocks).
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size) noexcept;

  MString GetName() const { return name; }
  MString GetValue() const { return value; }
  MXMLItem* GetParent() const { return parent_; }
  MXMLItem* GetNextSibling() const { return next_; }
  MXMLItem* GetPreviousSibling() const { return previous_; }
  int32_t GetDepth() const { return depth_; }

  // Attributes, kept in ascending name order (no case).
  int32_t GetAttributeCount() const;
  const MAttribute& GetAttributeAt(int32_t index) const;
  void SetAttribute(const MString& name, const MString& value);
  // The first place whose name is not below `name`: where SetAttribute puts
  // a new one, and where the first of that name stands (`same` tells).
  int32_t GetAttributePlace(const MString& name, bool* same = nullptr) const;
  void SetIntAttribute(const MString& name, int64_t value);
  void SetDoubleAttribute(const MString& name, double value);  // 12 significant digits
  // Adds the attribute at the end when its name sorts after every name the
  // item holds, where SetAttribute would put it; false (nothing changed)
  // otherwise. For writers that know their names' order.
  bool AppendAttributeIfLast(const MString& name, const MString& value);
  // Room for `count` attributes in all, for a writer about to add them.
  void ReserveAttributes(int32_t count);
  // Remembers the attribute found (or forgets the remembered one).
  bool HasAttribute(const MString& name);
  // What a lookup that finds nothing leaves: no remembered attribute.
  void ForgetAttribute();
  // The remembered attribute's value; throws without one.
  MString GetAttribute() const;
  MString GetAttributeOrDefault(const MString& name, const MString& defaultValue) const;
  MString GetRequiredAttribute(const MString& name) const;
  void RemoveAttribute(const MString& name);

  // Direct subitems, in document order.
  int32_t GetSubItemCount() const;
  MXMLItem* GetSubItemAt(int32_t index) const;
  // Remembers the first subitem of that name (or forgets the remembered one).
  bool HasSubItem(const MString& name);
  // The remembered subitem; throws without one.
  MXMLItem* GetSubItem() const;
  MXMLItem* GetRequiredSubItem(const MString& name) const;
  MXMLItem* GetOrAddSubItem(const MString& name);
  // First subitem of that name whose attribute has that value (no case).
  MXMLItem* FindSubItemByAttribute(const MString& name, const MString& attributeName, const MString& attributeValue);
  void DeleteSubItems();
  // Unlinks the item from its parent and deletes it.
  static void Delete(MXMLItem* item);

  // Appends deep copies of source's subitems (without user data).
  void CopySubItemsFrom(const MXMLItem& source, MXMLItem* parent, int32_t depth);
  // Replaces name, value, attributes and subitems by copies of source's;
  // keeps this item's parent, depth and user data.
  MXMLItem& Assign(const MXMLItem& source);
  // Whether name, value, attributes and subitems (and elements written
  // before) equal other's exactly, unit by unit and in order: what an
  // Assign from other would leave. Parents, depths and user data are not
  // compared.
  bool IsSameAs(const MXMLItem& other) const;
  // Owned (kind 2) or borrowed object of the item's user; copies never
  // carry it.
  MTaggedValue& GetUserData() { return userData_; }

  // An element written before (see MXMLWrittenElement) that a compact
  // document writes in this item's place, name and content included; the
  // item's own name, attributes and subitems are then not written. Readers
  // of the tree never see the element's content, unless they read it back
  // (ReadWrittenForm). Null goes back to writing the item itself.
  void SetWrittenForm(std::shared_ptr<const MXMLWrittenElement> form) { writtenForm_ = std::move(form); }
  const MXMLWrittenElement* GetWrittenForm() const { return writtenForm_.get(); }
  const std::shared_ptr<const MXMLWrittenElement>& ShareWrittenForm() const { return writtenForm_; }
  // Replaces name, value, attributes and subitems by those of the written
  // form read back, and drops the form; nothing without one. Throws what
  // reading the form throws.
  void ReadWrittenForm();

  // Crossbreeds this tree with other for the preset randomizer; consumes
  // the subitems of other that it matched, so callers pass a copy.
  void MixRandomly(MXMLItem& other, bool recursive);

  // Reading and writing documents.
  // False when the stream holds no tag at all; throws on malformed or
  // incomplete documents. `writtenBefore`: a tree whose items bear written
  // forms (UTF-8) that the document may repeat, unit for unit, where the
  // tree held them (below elements of the same names up to the root); each
  // one found is not read but becomes an item that bears the same form, as
  // a save that wrote it would have held it.
  bool Load(MStream& stream, const MXMLItem* writtenBefore = nullptr);
  // Load of a UTF-8 document held in memory, read in place (never
  // written); the same tree, found without a stream between.
  bool LoadText(const uint8_t* text, size_t size, const MXMLItem* writtenBefore = nullptr);
  void Save(MStream& stream, bool compact, const MString& encoding) const;

  // Binary blocks as hexadecimal element text.
  void WriteHexValue(const uint8_t* data, int32_t length, bool compress);
  void StoreAsHexValue(MStream& stream, bool compress);
  void ReadHexValue(MStream& stream, bool compressed) const;
  void ReadHexValueToBuffer(uint8_t* buffer, int32_t size, bool compressed) const;

  // Storage forms. The loading forms report a source without any tag as an
  // error, so callers never take an empty tree for a loaded one.
  void SaveToFile(const MString& path, bool compact, const MString& encoding) const;
  void LoadFromFile(const MString& path);
  void SaveCompressed(MStream& stream, const MString& encoding) const;
  // SaveCompressed's bytes as a new buffer reference the caller releases;
  // later saves of the same text may share it, so nobody writes to it.
  MSharedBuffer* SaveCompressedShared(const MString& encoding) const;
  void SaveCompressedToFile(const MString& path, const MString& encoding) const;
  void LoadCompressed(MStream& stream);
  // Indented, or in one line with `compact` (for readers that take an
  // element's whole text as its value).
  void SaveToClipboard(uint32_t format, bool compact = false) const;
  void LoadFromClipboard(uint32_t format);
  void StoreDocumentAsHex(const MXMLItem& source, bool compress);

  // Public like the record fields they are: every Store routine sets them.
  MString name;
  MString value;

 private:
  friend class MXMLTreeIterator;
  friend class CorlithInternals::MXMLParser;

  void Link(MXMLItem* parent);
  void ClearContent();
  int32_t FindAttribute(const MString& name) const;
  void CopyAttributesFrom(const MXMLItem& source);
  bool Contains(const MXMLItem* item) const;  // this item or a descendant

  MXMLItem* parent_ = nullptr;
  MXMLItem* next_ = nullptr;
  MXMLItem* previous_ = nullptr;
  int32_t depth_ = 0;
  ItemList subItems_;
  AttributeList attributes_;
  MAttribute* rememberedAttribute_ = nullptr;
  MXMLItem* rememberedSubItem_ = nullptr;
  MTaggedValue userData_;
  std::shared_ptr<const MXMLWrittenElement> writtenForm_;
};

// One element in the compact layout, as a document writes it below its
// root, kept to be written again: a part of a document that seldom
// changes is written once and not copied into every new tree.
class MXMLWrittenElement {
 public:
  // Writes source, named `name`, in that encoding; throws as MXMLItem::Save
  // does for names that are no XML names and unknown encodings.
  MXMLWrittenElement(const MXMLItem& source, const MString& name, const MString& encoding);

  const MEncoding::Codec* GetCodec() const { return codec_; }
  const std::vector<uint8_t>& GetBytes() const { return bytes_; }
  const MString& GetName() const { return name_; }
  // Whether every byte is ASCII that a line of text keeps as it is: no
  // line end, carriage return or zero.
  bool IsPlainLine() const { return plainLine_; }

 private:
  const MEncoding::Codec* codec_;
  MString name_;
  std::vector<uint8_t> bytes_;
  bool plainLine_ = false;
};

// Visits the direct subitems of one item that bear one name.
class MXMLItemIterator {
 public:
  MXMLItemIterator() = default;
  MXMLItemIterator(MXMLItem* item, const MString& name) { Init(item, name); }

  void Init(MXMLItem* item, const MString& name);
  MXMLItem* Next();
  // Throws before the first step and after the end.
  MXMLItem* Current() const;

 private:
  MXMLItem* item_ = nullptr;
  MXMLItem* current_ = nullptr;
  MString name_;
  int32_t index_ = -1;
};

// Depth-first, pre-order walk over all descendants of one item.
class MXMLTreeIterator {
 public:
  void Start(MXMLItem* item);
  MXMLItem* Next();
  MXMLItem* Current() const;
  // Deletes the current item; the next step returns what followed it.
  void DeleteCurrent();

 private:
  struct Entry {
    MXMLItem* item;
    int32_t index;
  };
  Entry& Top() { return stack_.GetAt(stack_.GetCount() - 1); }

  MList<Entry, 2> stack_;
  MXMLItem* current_ = nullptr;
  bool hold_ = false;
};

// Handed to Store routines that save (mode non-zero) and load (mode 0)
// with one body of code.
class MXMLStoreContext {
 public:
  MXMLStoreContext(uint32_t mode, MXMLItem* current) : mode(mode), current(current) {}

  // The current item's attribute, or empty text when it has none.
  MString GetAttribute(const MString& name) const;
  // The attribute the last successful HasAttribute on the current item
  // found; throws without one (also without a current item).
  MString GetCachedAttribute() const;

  uint32_t mode;
  MXMLItem* current;
  MXMLItem root{MString()};  // the document of a clipboard copy or stored block
  // A save whose tree is only written out, never read back: its Store
  // routines may put elements written before in it (SetWrittenForm).
  bool writtenOnly = false;
  // The state a host keeps: a save also writes what the current
  // configuration leaves unused (bands beyond the band count), and a load
  // leaves the reinitialisation to the caller, which sets the state's other
  // values first (MAudioPlugin::ReinitialiseAfterStateLoad).
  bool hostState = false;
};

// The text with & < > ' " and line ends (and carriage returns) replaced by
// entities; applied to attribute and element values, never to names.
MString EncodeXMLEntities(const MString& text);
