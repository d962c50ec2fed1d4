/*
 * Checks the XML item tree in memory: attributes, subitems, iterators, copying, comparison, random
 * mixing and the store context. Trees are built by constructing items with a parent and are mostly
 * compared as text through Dump, which writes name{attributes}"value"(subitems). Lookups leave
 * what they found in the item, so many checks depend on which call came just before. The mixing
 * tests compute the expected result with their own copy of the random sequence, and must make
 * their draws in exactly the order the mixing does.
 */
#include "XMLTestTools.h"
#include "foundation/threads/MRandom.h"
#include "streams/xml/MXMLItem.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using xmltest::Dump;
using xmltest::MessageOf;
using xmltest::U8;

namespace {

// Joins the names as they are stored, by index, so the result shows order and spelling at once.
std::string AttributeNames(const MXMLItem& item) {
  std::string out;
  for (int32_t i = 0; i < item.GetAttributeCount(); ++i) out += (i ? "," : "") + U8(item.GetAttributeAt(i).name);
  return out;
}

TEST(MXMLItemAttributes, KeptInNameOrderWithoutCase) {
  MXMLItem item(MString("t"));
  item.SetAttribute(MString("b"), MString("1"));
  item.SetAttribute(MString("A"), MString("2"));
  item.SetAttribute(MString("c"), MString("3"));
  EXPECT_EQ(AttributeNames(item), "A,b,c");

  // Setting an existing name replaces the value and keeps its spelling.
  MXMLItem named(MString("t"));
  named.SetAttribute(MString("NAME"), MString("old"));
  named.SetAttribute(MString("Name"), MString("new"));
  ASSERT_EQ(named.GetAttributeCount(), 1);
  EXPECT_EQ(U8(named.GetAttributeAt(0).name), "NAME");
  EXPECT_EQ(U8(named.GetAttributeOrDefault(MString("name"), MString())), "new");
  // Accents do not make another name either.
  named.SetAttribute(MString(u"N\u00C1ME"), MString("accent"));
  EXPECT_EQ(named.GetAttributeCount(), 1);
}

// The cases run in turn on one item, so each depends on those before it. After b and c, "C" is
// refused as equal to c and "a" as lying before b; "c2" then goes last, and its accented form is
// refused as equal to it.
TEST(MXMLItemAttributes, AppendingOnlyWhereTheOrderPutsTheName) {
  MXMLItem item(MString("t"));
  // Equal without case or accents is not after: the name is there already.
  struct Case {
    const char16_t* name;
    bool appended;
  } cases[] = {{u"b", true}, {u"c", true}, {u"C", false}, {u"a", false}, {u"c2", true}, {u"\u00C72", false}};
  for (const Case& c : cases)
    EXPECT_EQ(item.AppendAttributeIfLast(MString(c.name), MString("v")), c.appended) << U8(MString(c.name));
  EXPECT_EQ(AttributeNames(item), "b,c,c2");
  EXPECT_TRUE(item.HasAttribute(MString("C2")));
}

// HasAttribute remembers what it found and GetAttribute takes no name but returns that one's
// value. The steps below follow this memory through a hit, a removal and a miss.
TEST(MXMLItemAttributes, LookupsAndTheirFailures) {
  MXMLItem item(MString("t"));
  EXPECT_FALSE(item.HasAttribute(MString("x")));
  EXPECT_EQ(U8(item.GetAttributeOrDefault(MString("x"), MString("dflt"))), "dflt");
  EXPECT_EQ(MessageOf([&] { item.GetAttribute(); }),
            "There is no attribute in the cache. Previous call to HasAttribute probably did not succeed.");
  EXPECT_EQ(MessageOf([&] { item.GetRequiredAttribute(MString("Gain")); }),
            "Could not find required attribute (Gain).");

  item.SetAttribute(MString("Gain"), MString("0.5"));
  ASSERT_TRUE(item.HasAttribute(MString("GAIN")));
  EXPECT_EQ(U8(item.GetAttribute()), "0.5");
  EXPECT_EQ(U8(item.GetRequiredAttribute(MString("gain"))), "0.5");
  // Removing the remembered attribute forgets it.
  item.RemoveAttribute(MString("gain"));
  // Removing a name that isn't there does nothing and raises no error.
  item.RemoveAttribute(MString("absent"));
  EXPECT_EQ(item.GetAttributeCount(), 0);
  EXPECT_NE(MessageOf([&] { item.GetAttribute(); }), "");
  // A failed lookup forgets the last one found.
  item.SetAttribute(MString("a"), MString("1"));
  ASSERT_TRUE(item.HasAttribute(MString("a")));
  EXPECT_FALSE(item.HasAttribute(MString("b")));
  EXPECT_NE(MessageOf([&] { item.GetAttribute(); }), "");
}

// Doubles are written with up to twelve significant digits and no trailing zeros. 123456789012 has
// twelve and stays plain; 1234567890123 has thirteen, so it is rounded and gets an exponent. On
// the small side 0.0001 is still plain and 0.00001 becomes 1e-05.
TEST(MXMLItemAttributes, NumberTexts) {
  MXMLItem item(MString("t"));
  const struct {
    double value;
    const char* text;
  } doubles[] = {{0.1, "0.1"},
                 {-2.5, "-2.5"},
                 {1.0 / 3.0, "0.333333333333"},
                 {0.0001, "0.0001"},
                 {0.00001, "1e-05"},
                 {1e11, "100000000000"},
                 {123456789012.0, "123456789012"},
                 {1234567890123.0, "1.23456789012e+12"},
                 {0.0, "0"}};
  for (const auto& d : doubles) {
    // The same attribute is set each time, so each text must also fully replace the one before.
    item.SetDoubleAttribute(MString("d"), d.value);
    EXPECT_EQ(U8(item.GetAttributeOrDefault(MString("d"), MString())), d.text) << d.value;
  }
  item.SetIntAttribute(MString("i"), -42);
  EXPECT_EQ(U8(item.GetAttributeOrDefault(MString("i"), MString())), "-42");
  item.SetIntAttribute(MString("i"), 7);
  EXPECT_EQ(U8(item.GetAttributeOrDefault(MString("i"), MString())), "7");
}

TEST(MXMLItemSubItems, LookupsMatchDirectSubitemsWithoutCase) {
  MXMLItem root(MString("root"));
  MXMLItem* first = new MXMLItem(&root, MString("Band"));
  MXMLItem* second = new MXMLItem(&root, MString("band"));
  // A new item links itself below the parent it is given, so the pointer is not needed here.
  new MXMLItem(first, MString("deep"));
  EXPECT_EQ(first->GetDepth(), 1);
  EXPECT_EQ(first->GetNextSibling(), second);
  EXPECT_EQ(second->GetPreviousSibling(), first);

  ASSERT_TRUE(root.HasSubItem(MString("BAND")));
  // Both children match "BAND"; the first in order is the one remembered.
  EXPECT_EQ(root.GetSubItem(), first);
  EXPECT_FALSE(root.HasSubItem(MString("deep")));  // a grandchild
  // The failed search for "deep" has already cleared the remembered "Band".
  EXPECT_EQ(MessageOf([&] { root.GetSubItem(); }),
            "There is no subitem in the cache. Previous call to HasSubItem probably did not succeed.");
  EXPECT_EQ(MessageOf([&] { root.GetRequiredSubItem(MString("Modulator")); }),
            "Could not find required subitem (Modulator).");

  MXMLItem* added = root.GetOrAddSubItem(MString("Preset1"));
  EXPECT_EQ(root.GetOrAddSubItem(MString("PRESET1")), added);
  // Two bands and one Preset1: the second call, in capitals, found the item and added none.
  EXPECT_EQ(root.GetSubItemCount(), 3);
  EXPECT_EQ(root.GetOrAddSubItem(MString("band")), first);

  first->SetAttribute(MString("id"), MString("Low"));
  second->SetAttribute(MString("id"), MString("HIGH"));
  // The first band has the right name but the id "Low", so the search goes on to the second. The
  // name, the attribute's name and its value are all matched without case.
  EXPECT_EQ(root.FindSubItemByAttribute(MString("band"), MString("ID"), MString("high")), second);
  EXPECT_EQ(root.FindSubItemByAttribute(MString("band"), MString("id"), MString("mid")), nullptr);
  // Each examined subitem remembers the attribute it was asked about.
  EXPECT_EQ(U8(first->GetAttribute()), "Low");
}

// Names that the lookups' quick checks (first unit, length) must not take
// apart: case, accents, other lengths that are the same up to a zero, and
// each in both forms (literal and UTF-16 copy).
std::vector<MString> LookupNames() {
  // Each plain name goes in twice, once as a literal and once as a copy, so that every pairing of
  // the two forms comes up.
  std::vector<MString> names;
  for (const char* t : {"band0", "Band0", "band1", "band", "band00", "bandX", "MIDIReset", "etat", "Etat1", "ab"}) {
    names.push_back(MString(t));
    names.push_back(MString::CreateCopy(t));
  }
  // The lengths are given because these names hold a zero inside or at their end, where a search
  // for the terminator would stop.
  names.push_back(MString(u"band\0x", 6));
  names.push_back(MString(u"band\0yz", 7));
  names.push_back(MString(u"band0\0z", 7));
  names.push_back(MString(u"ab\0", 3));
  names.push_back(MString(u"\u00C9tat"));
  names.push_back(MString(u"\u00E9TAT1"));
  return names;
}

// The reference for the lookups below: two names are the same when the framework's comparison of
// their whole lengths gives 0. The tests take its answer as it is, also for names with zeros or
// accents.
bool SameName(const MString& a, const MString& b) {
  return MString::CompareRange(a, 0, b, 0, MString::kWholeLength) == 0;
}

// Every lookup finds what a walk with the framework's comparison finds: the
// first subitem of the name, and the attribute of the name.
TEST(MXMLItemSubItems, LookupsFindWhatTheFrameworksComparisonFinds) {
  const std::vector<MString> names = LookupNames();
  MXMLItem root(MString("root"));
  MXMLItem item(MString("item"));
  std::vector<MString> held;  // the attribute names, one of each
  for (size_t i = 0; i < names.size(); ++i) {
    // Every name becomes a subitem, repeats included, since subitems may share a name. Attributes
    // may not, so only the first of each set of equal names goes on to SetAttribute.
    new MXMLItem(&root, names[i]);
    bool known = false;
    for (const MString& h : held) known = known || SameName(h, names[i]);
    if (known) continue;
    held.push_back(names[i]);
    // The value is the name's index in the list, so a value read back later tells which attribute
    // was found.
    item.SetAttribute(names[i], MString::FromInteger(int64_t(i), 10, 0, u' '));
  }
  // Had SetAttribute taken two of the held names for one, it would have replaced a value and the
  // count would be smaller.
  ASSERT_EQ(item.GetAttributeCount(), int32_t(held.size()));
  for (const MString& key : names) {
    const std::string what = U8(key);
    MXMLItem* expected = nullptr;
    // The walk stops at the first match, as the lookups must when several subitems share a name.
    for (int32_t i = 0; i < root.GetSubItemCount() && !expected; ++i)
      if (SameName(root.GetSubItemAt(i)->name, key)) expected = root.GetSubItemAt(i);
    EXPECT_EQ(root.HasSubItem(key), expected != nullptr) << what;
    if (expected) {
      EXPECT_EQ(root.GetSubItem(), expected) << what;
      EXPECT_EQ(root.GetRequiredSubItem(key), expected) << what;
      // The name is there already, so this must return the existing item; adding one would also
      // change the tree that later keys are checked against.
      EXPECT_EQ(root.GetOrAddSubItem(key), expected) << what;
    }
    const MAttribute* attribute = nullptr;
    for (int32_t i = 0; i < item.GetAttributeCount(); ++i)
      if (SameName(item.GetAttributeAt(i).name, key)) attribute = &item.GetAttributeAt(i);
    EXPECT_EQ(item.HasAttribute(key), attribute != nullptr) << what;
    if (attribute) {
      // GetAttribute gives the value and not the attribute, which is enough as each value here is
      // a different index.
      EXPECT_EQ(U8(item.GetAttribute()), U8(attribute->value)) << what;
    }
  }
  // Each name alone against each key.
  for (const MString& name : names) {
    // With a single candidate, a name wrongly matched or wrongly passed over can't be hidden by
    // another item that fits the key.
    MXMLItem single(MString("single"));
    new MXMLItem(&single, name);
    single.SetAttribute(name, MString("1"));
    for (const MString& key : names) {
      EXPECT_EQ(single.HasSubItem(key), SameName(name, key)) << U8(name) << " | " << U8(key);
      EXPECT_EQ(single.HasAttribute(key), SameName(name, key)) << U8(name) << " | " << U8(key);
    }
  }
}

TEST(MXMLItemSubItems, DeleteUnlinksAndForgets) {
  MXMLItem root(MString("root"));
  MXMLItem* a = new MXMLItem(&root, MString("a"));
  MXMLItem* b = new MXMLItem(&root, MString("b"));
  MXMLItem* c = new MXMLItem(&root, MString("c"));
  ASSERT_TRUE(root.HasSubItem(MString("b")));
  // The item deleted is also the one just remembered. Its neighbours must be joined to each other
  // and the parent must forget it, or GetSubItem would return a dangling pointer. The variable b
  // must not be used after this.
  MXMLItem::Delete(b);
  EXPECT_EQ(a->GetNextSibling(), c);
  EXPECT_EQ(c->GetPreviousSibling(), a);
  EXPECT_NE(MessageOf([&] { root.GetSubItem(); }), "");
  EXPECT_EQ(Dump(root), "root{}\"\"(a{}\"\"() c{}\"\"())");
  root.DeleteSubItems();
  EXPECT_EQ(root.GetSubItemCount(), 0);
}

// Returns the new item so that calls can be nested: Add(Add(a, "e"), "f") puts f below e.
MXMLItem* Add(MXMLItem* parent, const char* name) { return new MXMLItem(parent, MString(name)); }

// a(b(c d) e(f)) g
void BuildWalkTree(MXMLItem& root) {
  MXMLItem* a = Add(&root, "a");
  MXMLItem* b = Add(a, "b");
  // The only attribute in the tree, so that a copy which loses attributes two levels down differs
  // in its dump.
  Add(b, "c")->SetAttribute(MString("x"), MString("1"));
  Add(b, "d");
  Add(Add(a, "e"), "f");
  Add(&root, "g");
}

// Returns the names in the order visited. Each letter in deleteThese is the name of an item to
// delete as soon as the walk reaches it, which works because the names are single letters.
std::string Walk(MXMLItem& root, const std::string& deleteThese = "") {
  MXMLTreeIterator walk;
  walk.Start(&root);
  std::string visited;
  while (MXMLItem* item = walk.Next()) {
    // The name is copied first, since the item is gone after DeleteCurrent.
    const std::string name = U8(item->name);
    visited += name;
    if (deleteThese.find(name) != std::string::npos) walk.DeleteCurrent();
  }
  return visited;
}

TEST(MXMLItemIterators, DepthFirstWalkAndDeletion) {
  MXMLItem root(MString("root"));
  MXMLTreeIterator empty;
  empty.Start(&root);
  // Right after Start the root is the current item, though Next never returns it. Once Next has
  // returned null there is no current item and asking for it is an error.
  EXPECT_EQ(empty.Current(), &root);
  EXPECT_EQ(empty.Next(), nullptr);
  EXPECT_EQ(MessageOf([&] { empty.Current(); }), "XML item iterator has not been initialized.");

  BuildWalkTree(root);
  EXPECT_EQ(Walk(root), "abcdefg");

  // Deleting every item visits each once; deleting one with subitems skips them.
  MXMLItem all(MString("root"));
  BuildWalkTree(all);
  // Deleting a takes b to f with it, so the walk goes straight on to g.
  EXPECT_EQ(Walk(all, "abcdefg"), "ag");
  EXPECT_EQ(all.GetSubItemCount(), 0);

  MXMLItem leaves(MString("root"));
  BuildWalkTree(leaves);
  // After c is deleted the walk must still find d, and after d, the last below b, it must climb to
  // e. Nothing is skipped, since the deleted items have no subitems.
  EXPECT_EQ(Walk(leaves, "cdf"), "abcdefg");
  EXPECT_EQ(Dump(leaves), "root{}\"\"(a{}\"\"(b{}\"\"() e{}\"\"()) g{}\"\"())");

  MXMLItem inner(MString("root"));
  BuildWalkTree(inner);
  // Deleting b skips c and d, and deleting e skips f; a and g stay.
  EXPECT_EQ(Walk(inner, "be"), "abeg");
}

TEST(MXMLItemIterators, NamedIterator) {
  MXMLItem root(MString("root"));
  MXMLItemIterator none(&root, MString("x"));
  EXPECT_EQ(none.Next(), nullptr);
  // Current is an error until Next has found something, also when no subitem has the name.
  EXPECT_EQ(MessageOf([&] { none.Current(); }), "XML item iterator has not been initialized.");

  Add(&root, "Band")->value = MString("1");
  Add(&root, "other");
  Add(&root, "BAND")->value = MString("2");
  // The name is matched without case and "other" is passed over, so the values come out as "1" and
  // "2" in the order of the tree.
  MXMLItemIterator bands(&root, MString("band"));
  std::string values;
  while (bands.Next()) values += U8(bands.Current()->value);
  EXPECT_EQ(values, "12");
  // Asking again after the end gives null again and does not start over.
  EXPECT_EQ(bands.Next(), nullptr);
}

TEST(MXMLItemCopy, AssignCopiesEverythingButPlace) {
  MXMLItem source(MString("src"));
  source.value = MString("text");
  source.SetAttribute(MString("k"), MString("v"));
  BuildWalkTree(source);

  MXMLItem holder(MString("holder"));
  MXMLItem* target = Add(Add(&holder, "level1"), "target");
  // The target starts with content of its own, so that anything Assign fails to clear shows in the
  // dump.
  Add(target, "old")->SetAttribute(MString("gone"), MString("1"));
  target->SetAttribute(MString("gone"), MString("1"));
  target->Assign(source);
  // The dumps include the root's name, so the target takes the name "src" as well.
  EXPECT_EQ(Dump(*target), Dump(source));
  EXPECT_EQ(target->GetDepth(), 2);
  // Depths are counted anew for the new place: a is at depth 1 in the source but at 3 here, below
  // holder, level1 and the target.
  EXPECT_EQ(target->GetSubItemAt(0)->GetDepth(), 3);
  EXPECT_EQ(target->GetSubItemAt(0)->GetSubItemAt(0)->GetDepth(), 4);
  EXPECT_EQ(target->GetSubItemAt(0)->GetParent(), target);
  EXPECT_EQ(target->GetSubItemAt(1)->GetPreviousSibling(), target->GetSubItemAt(0));

  // From inside its own tree: the source must survive its target's emptying.
  const std::string a = Dump(*source.GetSubItemAt(0));
  source.Assign(*source.GetSubItemAt(0));
  EXPECT_EQ(Dump(source), a);
  MXMLItem* child = source.GetSubItemAt(0);
  const std::string before = Dump(source);
  // The other direction: the item becomes a copy of its own parent, which holds the item itself.
  // The parent must be copied as it was before the call.
  child->Assign(source);
  EXPECT_EQ(Dump(*source.GetSubItemAt(0)), before);
}

// Sameness is what an Assign would leave: every unit of every name and
// value, the order of subitems, and no regard to place.
TEST(MXMLItemCopy, SameTreesAreThoseACopyWouldGive) {
  MXMLItem source(MString("src"));
  source.value = MString("text");
  source.SetAttribute(MString("k"), MString("v"));
  BuildWalkTree(source);
  MXMLItem holder(MString("holder"));
  // The copy starts with another name and sits one level deeper; neither may count after Assign.
  MXMLItem* copy = Add(&holder, "elsewhere");
  copy->Assign(source);
  EXPECT_TRUE(copy->IsSameAs(source));
  EXPECT_TRUE(source.IsSameAs(*copy));

  // Each change is made to a fresh copy, so one difference alone must be noticed. Unlike in
  // lookups, case counts here, and so do a trailing space and an attribute whose value is empty.
  const std::vector<std::pair<const char*, std::function<void(MXMLItem&)>>> changes = {
      {"name case", [](MXMLItem& t) { t.name = MString("SRC"); }},
      {"value", [](MXMLItem& t) { t.value = MString("text "); }},
      {"attribute value", [](MXMLItem& t) { t.SetAttribute(MString("k"), MString("V")); }},
      {"attribute added", [](MXMLItem& t) { t.SetAttribute(MString("l"), MString("")); }},
      {"attribute removed", [](MXMLItem& t) { t.RemoveAttribute(MString("k")); }},
      {"deep attribute", [](MXMLItem& t) { t.GetSubItemAt(0)->GetSubItemAt(0)->SetAttribute(MString("z"), "1"); }},
      {"subitem added", [](MXMLItem& t) { Add(t.GetSubItemAt(1), "extra"); }},
      {"subitem removed", [](MXMLItem& t) { MXMLItem::Delete(t.GetSubItemAt(0)->GetSubItemAt(0)); }},
      {"written form",
       [](MXMLItem& t) {
         // The item g is otherwise as in the source, so only the form it bears tells the trees
         // apart.
         t.GetSubItemAt(1)->SetWrittenForm(
             std::make_shared<MXMLWrittenElement>(MXMLItem(MString("x")), MString("x"), MString("utf-8")));
       }},
  };
  for (const auto& [what, change] : changes) {
    MXMLItem changed(MString("t"));
    changed.Assign(source);
    change(changed);
    EXPECT_FALSE(changed.IsSameAs(source)) << what;
    // Asked both ways round, since something extra may be in either tree: an added subitem is
    // missing from the source, a removed one from the copy.
    EXPECT_FALSE(source.IsSameAs(changed)) << what;
  }
  // The order of subitems counts.
  MXMLItem a(MString("r")), b(MString("r"));
  Add(&a, "x");
  Add(&a, "y");
  Add(&b, "y");
  Add(&b, "x");
  EXPECT_FALSE(a.IsSameAs(b));
}

// Wider trees than the comparison's fixed work list holds: a difference is
// found wherever it lies.
TEST(MXMLItemCopy, WideTreesCompareInEveryPlace) {
  // One hundred subitems with two of their own each make 300 items below the root.
  MXMLItem source(MString("r"));
  for (int i = 0; i < 100; ++i) {
    MXMLItem* child = Add(&source, "c");
    child->SetIntAttribute(MString("i"), i);
    Add(child, "g");
    Add(child, "h");
  }
  MXMLItem copy(MString("r"));
  copy.Assign(source);
  EXPECT_TRUE(copy.IsSameAs(source));
  // The places cover both ends, the middle and the neighbours of 32. Each is changed in the child
  // itself and then in its second subitem.
  for (const int changed : {0, 31, 32, 33, 40, 99}) {
    for (const bool deep : {false, true}) {
      MXMLItem other(MString("r"));
      other.Assign(source);
      MXMLItem* child = other.GetSubItemAt(changed);
      (deep ? child->GetSubItemAt(1) : child)->SetAttribute(MString("x"), MString("1"));
      EXPECT_FALSE(other.IsSameAs(source)) << changed << (deep ? " deep" : "");
      EXPECT_FALSE(source.IsSameAs(other)) << changed << (deep ? " deep" : "");
    }
  }
}

// A tree 100000 levels deep, made, copied, compared and destroyed. Any of these done with one
// nested call per level could run out of stack.
TEST(MXMLItemCopy, DeepTreesDoNotExhaustTheStack) {
  constexpr int kDepth = 100000;
  MXMLItem* root = new MXMLItem(MString("r"));
  MXMLItem* leaf = root;
  for (int i = 0; i < kDepth; ++i) leaf = new MXMLItem(leaf, MString("n"));
  EXPECT_EQ(leaf->GetDepth(), kDepth);
  MXMLItem copy(MString("c"));
  copy.Assign(*root);
  int depth = 0;
  // Counts the levels by going down in a loop, so that the test itself doesn't nest calls either.
  for (MXMLItem* item = &copy; item->GetSubItemCount() > 0; item = item->GetSubItemAt(0)) ++depth;
  EXPECT_EQ(depth, kDepth);
  copy.name = MString("r");
  EXPECT_TRUE(copy.IsSameAs(*root));
  // Destroying the root must cope with the same depth, and so must the end of the copy's scope.
  delete root;
}

// The draws of the shared random state, computed apart from the code.
class Draws {
 public:
  explicit Draws(uint32_t seed) : state_(seed) {}
  bool Coin() { return (Next() >> 16) & 1; }
  uint32_t Die() { return (Next() >> 16) & 7; }
  // Each draw is one step of the state, with the product wrapping at 32 bits. From state 0 the
  // first step gives 2531011, whose upper half is 38: as a coin that is false, as a die 6.
  uint32_t Next() { return state_ = state_ * 214013u + 2531011u; }

 private:
  uint32_t state_;
};

// Mixes two trees under several seeds and works out each result beforehand. One draw too many, too
// few or out of place would shift all those after it.
TEST(MXMLItemMix, DrawsInTheDocumentedOrder) {
  Draws check(0);  // the shared state's first two numbers from state 0
  EXPECT_EQ((check.Next() >> 16) & 0x7FFF, 38u);
  EXPECT_EQ((check.Next() >> 16) & 0x7FFF, 7719u);
  for (uint32_t seed : {0u, 1u, 7u, 12345u, 99999u, 0xDEADBEEFu, 31337u, 4242u}) {
    // Names in the two trees differ only by case, so the dump shows where a part came from: "a"
    // means the other's subitem was taken whole, "A" with x=9 that only its attribute was.
    MXMLItem mine(MString("root"));
    mine.value = MString("mine");
    mine.SetAttribute(MString("p"), MString("1"));
    Add(&mine, "A")->SetAttribute(MString("x"), MString("1"));
    MXMLItem* b = Add(&mine, "B");
    b->value = MString("b1");
    Add(b, "C");
    Add(&mine, "D");

    MXMLItem other(MString("root"));
    other.value = MString("theirs");
    other.SetAttribute(MString("q"), MString("7"));
    other.SetAttribute(MString("P"), MString("8"));
    // The other tree has its subitems in another order, b before a. They are matched by name, and
    // the draws follow the order in mine, A before B.
    MXMLItem* ob = Add(&other, "b");
    ob->value = MString("b2");
    Add(ob, "c")->SetAttribute(MString("y"), MString("2"));
    Add(&other, "a")->SetAttribute(MString("x"), MString("9"));
    MXMLItem* extra = Add(&other, "E");
    extra->SetAttribute(MString("z"), MString("5"));
    Add(extra, "F");

    // Expected result, step by step.
    Draws d(seed);
    // The root's value comes first, decided by one coin: true takes the other's.
    std::string rootValue = d.Coin() ? "theirs" : "mine";
    std::string aDump = "A{x=1}\"\"()";
    // One die for each matched pair: 1 takes the other's subitem whole, 0 keeps mine, and 2 to 7
    // mix the two by the same rules one level down.
    switch (d.Die()) {
      case 1:
        aDump = "a{x=9}\"\"()";
        break;
      case 0:
        break;
      default: {
        // The coin is drawn though both values are empty and the result can't show it; without it
        // the next coin would be the wrong one.
        const bool takeValue = d.Coin();  // both values empty
        (void)takeValue;
        if (d.Coin()) aDump = "A{x=9}\"\"()";
      }
    }
    std::string bDump = "B{}\"b1\"(C{}\"\"())";
    switch (d.Die()) {
      case 1:
        bDump = "b{}\"b2\"(c{y=2}\"\"())";
        break;
      case 0:
        break;
      default: {
        // Within B the value is drawn before the die for its subitem C, so bValue has to be fixed
        // before the inner switch.
        const std::string bValue = d.Coin() ? "b2" : "b1";
        std::string cDump = "C{}\"\"()";
        switch (d.Die()) {
          case 1:
            cDump = "c{y=2}\"\"()";
            break;
          case 0:
            break;
          default:
            d.Coin();
            // C has no attribute y of its own, so a true coin adds it with the other's value while
            // the name stays "C".
            if (d.Coin()) cDump = "C{y=2}\"\"()";
        }
        bDump = "B{}\"" + bValue + "\"(" + cDump + ")";
      }
    }
    // E has no partner in mine, so after the matched subitems one coin decides whether it is
    // added. D has none in the other tree; it stays and uses no draw.
    const bool addE = d.Coin();
    const bool takeP = d.Coin();  // other's attributes in name order: P, q
    const bool takeQ = d.Coin();
    // With both coins true the attributes read p=8,q=7: p keeps its own spelling and takes only
    // the value of P. An added E comes without its subitem F.
    std::string expected = "root{p=" + std::string(takeP ? "8" : "1") + (takeQ ? ",q=7" : "") + "}\"" + rootValue +
                           "\"(" + aDump + " " + bDump + " D{}\"\"()" + (addE ? " E{z=5}\"\"()" : "") + ")";

    MRandom::SetState(seed);
    mine.MixRandomly(other, true);
    EXPECT_EQ(Dump(mine), expected) << "seed " << seed;
    // The matched subitems were consumed, the rest stays.
    EXPECT_EQ(Dump(other), "root{P=8,q=7}\"theirs\"(E{z=5}\"\"(F{}\"\"()))");
    // The next number agrees only if the mixing made as many draws as were counted here, including
    // those with no visible effect.
    EXPECT_EQ(uint32_t(MRandom::Next()), (d.Next() >> 16) & 0x7FFF) << "seed " << seed;
  }
}

// With nothing to match or add, only the coin for the root's value is drawn. If it is true, the
// other's empty value replaces "v". State 5 steps to 3601076, whose upper half 54 is even, so "v"
// stays.
TEST(MXMLItemMix, EmptyOtherAndFlatMixing) {
  MXMLItem mine(MString("r"));
  mine.value = MString("v");
  Add(&mine, "a");
  MXMLItem empty(MString("r"));
  MRandom::SetState(5);
  mine.MixRandomly(empty, false);
  Draws d(5);
  const bool coin = d.Coin();
  EXPECT_EQ(U8(mine.value), coin ? "" : "v");
  EXPECT_EQ(uint32_t(MRandom::Next()), (d.Next() >> 16) & 0x7FFF);  // exactly one draw was made

  // Not recursive: a die of 2..7 leaves the subitem alone.
  for (uint32_t seed = 0; seed < 64; ++seed) {
    MXMLItem flat(MString("r"));
    Add(Add(&flat, "a"), "leaf")->value = MString("mine");
    MXMLItem from(MString("r"));
    Add(Add(&from, "a"), "leaf")->value = MString("theirs");
    Draws e(seed);
    // The coin for the root's value comes before the die and has to be drawn, though both values
    // are empty.
    e.Coin();
    const uint32_t die = e.Die();
    MRandom::SetState(seed);
    flat.MixRandomly(from, false);
    // Only a die of 1 brings in the other's subitem with its leaf. Seed 0 draws 38 for the coin
    // and 7719 for the die, which is 7, so the leaf still says "mine".
    EXPECT_EQ(U8(flat.GetSubItemAt(0)->GetSubItemAt(0)->value), die == 1 ? "theirs" : "mine") << seed;
  }
}

TEST(MXMLStoreContext, ReadsTheCurrentItemAndOwnsItsRoot) {
  MXMLStoreContext context(0, nullptr);
  // With no current item yet, asking for an attribute gives an empty text instead of an error.
  EXPECT_EQ(U8(context.GetAttribute(MString("x"))), "");
  context.root.name = MString("Modulator");
  context.root.SetAttribute(MString("Rate"), MString("2"));
  Add(&context.root, "Shape");
  // Attributes are read from whatever current points to, so the root's own can be read only once
  // it is set here.
  context.current = &context.root;
  EXPECT_EQ(U8(context.GetAttribute(MString("rate"))), "2");
  EXPECT_EQ(U8(context.GetAttribute(MString("depth"))), "");
}

// The context keeps no attribute itself: the lookups below are made on the item, and the context
// returns what the item remembers.
TEST(MXMLStoreContext, CachedAttributeIsTheOneTheLastSuccessfulLookupFound) {
  const std::string none =
      "There is no attribute in the cache. Previous call to HasAttribute probably did not succeed.";
  MXMLStoreContext context(0, nullptr);
  EXPECT_EQ(MessageOf([&] { context.GetCachedAttribute(); }), none);
  MXMLItem item(MString("Smoothing"));
  item.SetAttribute(MString("Length"), MString("12"));
  context.current = &item;
  // A current item that has had no lookup fails with the same message as no current item at all.
  EXPECT_EQ(MessageOf([&] { context.GetCachedAttribute(); }), none);
  ASSERT_TRUE(item.HasAttribute(MString("length")));
  EXPECT_EQ(U8(context.GetCachedAttribute()), "12");
  // The miss clears what the item remembered, so "12" must not be returned again, though Length is
  // still there.
  EXPECT_FALSE(item.HasAttribute(MString("Depth")));
  EXPECT_EQ(MessageOf([&] { context.GetCachedAttribute(); }), none);
}

}  // namespace
