/*
 * Builds controls, layouts and values from short XML texts and checks the objects that come out.
 * Control tests run text through Parse into an MXMLItem tree, or build that tree by hand, and a
 * control reads it with LoadFromXML; the results are read back with Child and LayoutOf. Value
 * tests go through MakeValue straight to CreateValue, with no control involved. Failures arrive as
 * MException, and what was made before the throw stays on the control, as do the children of an
 * earlier load in the same test. The registry of creators is shared by the tests of one process,
 * so names added to it remain.
 */
#include "controls/arrange/MScrollBar.h"
#include "controls/arrange/MSplitter.h"
#include "controls/arrange/MTabSet.h"
#include "controls/arrange/MZoomer.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/buttons/MColorButton.h"
#include "controls/content/MControlContent.h"
#include "controls/content/MPanel.h"
#include "controls/core/ControlFixture.h"
#include "controls/core/MXmlLoader.h"
#include "controls/edit/MComboEdit.h"
#include "controls/edit/MEdit.h"
#include "controls/values/MKnob.h"
#include "controls/values/MProgressBar.h"
#include "controls/values/MSwitcher.h"
#include "controls/values/MTracker.h"
#include "foundation/MException.h"
#include "foundation/MLocale.h"
#include "foundation/threads/MThread.h"
#include "richtext/MSTMLItem.h"
#include "streams/MMemoryStream.h"
#include "streams/xml/MXMLItem.h"
#include "values/MUnitValues.h"
#include "values/MValueEnum.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutCorner.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutOccupyBorder.h"
#include "windowing/layout/MLayoutSide.h"
#include "windowing/layout/MLayoutSwitch.h"

#include <cmath>
#include <memory>
#include <string>
#include <typeinfo>

namespace vellisant::test {
namespace {

using Loader = MControl::MXmlLoader;

std::unique_ptr<MXMLItem> Parse(const std::string& text) {
  MMemoryStream stream;
  stream.Write(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
  // Rewound so that Load starts at the first byte and not behind the text just written.
  stream.Seek(0, MStream::kFromBeginning);
  auto item = std::make_unique<MXMLItem>(MString("document"));
  // A text that does not parse is recorded as a failure but does not stop the test: the item is
  // returned all the same, and later checks run on whatever it holds.
  EXPECT_TRUE(item->Load(stream)) << text;
  return item;
}

std::string Utf8(const MString& text) {
  std::string out;
  // Each character becomes exactly one char, which is enough for the ASCII names and messages
  // compared here.
  for (int32_t i = 0; i < text.GetLength(); ++i) out += char(text.GetChar(i));
  return out;
}

class XmlLoaderTest : public ControlTest {
 protected:
  // The description's top element is the root's own.
  void Load(const std::string& text) {
    // A second load in one test replaces the document but not the root's children: new controls
    // are appended after the old ones, which live on without the document they came from.
    document = Parse(text);
    root.LoadFromXML(*document);
  }
  // The message of the exception the description throws, or "" without one.
  std::string LoadError(const std::string& text) {
    try {
      Load(text);
    } catch (const MException& e) {
      // Only MException is turned into text; any other exception leaves the function and fails the
      // test.
      return Utf8(e.GetMessage());
    }
    return "";
  }
  MControl* Child(int32_t index) { return root.GetChild(index); }
  MLayout* LayoutOf(MControl& control, int32_t index) { return MLayout::LayoutAt(control, index); }

  MControl root{nullptr, MString("root")};
  // Declared after the root and so destroyed before it: the controls are torn down when their
  // document is already gone.
  std::unique_ptr<MXMLItem> document;
};

// --- the registry --------------------------------------------------------------------------

class NamedCreator : public Loader::Creator {
 public:
  using Creator::Creator;
  // Does nothing, because the bucket tests use a creator for its name alone and never ask it to
  // build a control.
  void Create(MControl*, MXMLItem*, bool) override {}
};

TEST(XmlLoaderRegistry, InsertionKeepsTheBucketSortedAndGrowsItsCapacity) {
  Loader::Bucket<Loader::Creator> bucket;
  const struct {
    const char* name;
    int32_t position;  // in the bucket as it is before the insertion
    int32_t capacity;  // after it
  } cases[] = {{"mmm", 0, 1}, {"ccc", 0, 2}, {"xxx", 2, 4}, {"Ggg", 1, 4}, {"aaa", 0, 8}, {"MMM", 3, 8}};
  // The capacity doubles when a full bucket takes one more. The fourth name still fits into 4, the
  // fifth raises it to 8. "MMM" meets aaa, ccc, Ggg, mmm, xxx and goes in at 3, directly before
  // its equal.
  for (const auto& c : cases) {
    EXPECT_EQ(Loader::InsertCreator(bucket, new NamedCreator(c.name)), c.position) << c.name;
    EXPECT_EQ(bucket.capacity, c.capacity) << c.name;
  }
  // Equal names (case ignored) go before the earlier one.
  const char* const order[] = {"aaa", "ccc", "Ggg", "MMM", "mmm", "xxx"};
  ASSERT_EQ(bucket.count, 6);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(Utf8(bucket.items[i]->name), order[i]);
}

TEST(XmlLoaderRegistry, SearchByHalvingFindsEveryNameWithoutRegardToCase) {
  Loader::Bucket<Loader::Creator> bucket;
  // Every second letter, so that a missing name can fall before the first ("a"), between two
  // neighbours ("c", "m") or behind the last ("o").
  const char* const names[] = {"b", "d", "f", "h", "j", "l", "n"};
  for (const char* name : names) Loader::InsertCreator(bucket, new NamedCreator(name));
  // Both bounds are inclusive, so count 0 searches from 0 to -1, an empty range that must give -1.
  // The bucket holds all seven names throughout; a smaller count only narrows the range, and names
  // beyond it must stay unfound.
  for (int32_t count = 0; count <= 7; ++count) {
    for (int32_t i = 0; i < 7; ++i) {
      const MString upper = MString(names[i]).ToUpperCopy();
      EXPECT_EQ(Loader::FindCreator(0, count - 1, bucket, upper), i < count ? i : -1) << count << " " << names[i];
    }
    for (const char* missing : {"a", "c", "m", "o"})
      EXPECT_EQ(Loader::FindCreator(0, count - 1, bucket, MString(missing)), -1) << count << " " << missing;
  }
  // The range 3 to 5 holds h, j and l. The result is the index in the bucket, 5, and not the
  // offset 2 within the range; "b" exists but lies outside.
  EXPECT_EQ(Loader::FindCreator(3, 5, bucket, MString("l")), 5);
  EXPECT_EQ(Loader::FindCreator(3, 5, bucket, MString("b")), -1);
}

TEST(XmlLoaderRegistry, InitializeFillsOnceAndRegistrarsRunOnce) {
  Loader::Initialize();
  const int32_t creators = Loader::GetCreatorCount();
  // Agrees with the value tests below, which name 16 number types and 14 enumerations. A value
  // type added to the registry changes this number.
  EXPECT_EQ(Loader::GetValueCreatorCount(), 30);
  Loader::Initialize();
  // Compared with the count read earlier and not with a constant, since registrars may add control
  // names of their own to the shared registry.
  EXPECT_EQ(Loader::GetCreatorCount(), creators);

  // Static, so the lambda reaches it without a capture and stays convertible to a plain function
  // pointer.
  static int32_t runs = 0;
  runs = 0;
  auto registrar = [] {
    ++runs;
    Loader::Register<Loader::Control<MControl>>("testregistrarcontrol");
  };
  // The registry is filled already: the registrar runs at once, and once.
  Loader::AddRegistrar(registrar);
  // Adding the same registrar again must neither run it nor register its name a second time; the
  // count therefore grows by one, not two.
  Loader::AddRegistrar(registrar);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Loader::GetCreatorCount(), creators + 1);
  EXPECT_NE(Loader::FindCreator(MString("TestRegistrarControl")), nullptr);
  // The beginning of a registered name is no match: a lookup compares the whole name, ignoring
  // only case.
  EXPECT_EQ(Loader::FindCreator(MString("testregistrar")), nullptr);
}

// --- controls ------------------------------------------------------------------------------

TEST_F(XmlLoaderTest, EveryControlNameCreatesItsClassInAnyCase) {
  const struct {
    const char* name;
    const std::type_info& type;
  } cases[] = {
      {"control", typeid(MControl)},
      {"Panel", typeid(MPanel)},
      {"container", typeid(MContainer)},
      {"static", typeid(MStatic)},
      {"multilinestatic", typeid(MStaticMultiLine)},
      {"BUTTON", typeid(MButton)},
      {"button", typeid(MButton)},
      {"repeaterbutton", typeid(MRepeaterButton)},
      {"checkbox", typeid(MCheckBox)},
      {"comboedit", typeid(MComboEdit)},
      {"edit", typeid(MEdit)},
      {"multilineedit", typeid(MMultiLineEdit)},
      {"tabset", typeid(MTabSet)},
      {"progressbar", typeid(MProgressBar)},
      {"scrollbar", typeid(MScrollBar)},
      {"tracker", typeid(MTracker)},
      {"rotator", typeid(MRotator)},
      {"knob", typeid(MKnob)},
      {"zoomer", typeid(MZoomer)},
      {"splitter", typeid(MSplitter)},
      {"switcher", typeid(MSwitcher)},
      {"ColorSelectButton", typeid(MColorSelectButton)},
  };
  for (const auto& c : cases) {
    MControl parent(nullptr, MString("p"));
    MXMLItem element(MString("control"));
    // The parent passed to the constructor takes the new element in, so the pointer need not be
    // kept. Built by hand, the tree needs no parser.
    new MXMLItem(&element, MString(c.name));
    parent.LoadFromXML(element);
    ASSERT_EQ(parent.children.GetCount(), 1) << c.name;
    // typeid of the dereferenced pointer gives the object's actual class. A plain MButton made for
    // "repeaterbutton" would fail here, where a cast to the base would let it pass.
    EXPECT_EQ(typeid(*parent.GetChild(0)), c.type) << c.name;
    EXPECT_FALSE(parent.GetChild(0)->flags.layoutPlaced) << c.name;
  }
}

TEST_F(XmlLoaderTest, ConstructionIsNeutral) {
  Load(R"(<control><panel/><static/><edit/><multilineedit/><scrollbar/><knob/><checkbox/></control>)");
  ASSERT_EQ(root.children.GetCount(), 7);
  EXPECT_EQ(Child(0)->controlType, MControlType::Panel);
  EXPECT_FALSE(Child(0)->flags.tabstop);
  EXPECT_EQ(Child(1)->layoutRatio.x, 0);
  // The edits carry their keyboard button; the multi-line one stretches.
  for (MControl* edit : {Child(2), Child(3)}) EXPECT_NE(static_cast<MEdit*>(edit)->keyButton, nullptr);
  EXPECT_FALSE(static_cast<MEdit*>(Child(2))->editFlags.multiLine);
  EXPECT_TRUE(static_cast<MEdit*>(Child(3))->editFlags.multiLine);
  EXPECT_EQ(Child(3)->layoutRatio.y, 100);
  auto* bar = static_cast<MScrollBar*>(Child(4));
  EXPECT_EQ(bar->GetMaximum(), 100);
  EXPECT_EQ(bar->GetPageSize(), 10);
  // No value element was given, so the knob has no value at all; code that uses a knob from a
  // description must expect null.
  EXPECT_EQ(static_cast<MKnob*>(Child(5))->GetValue(), nullptr);
  // Without a state variable of its own the box toggles its own state.
  auto* box = static_cast<MCheckBox*>(Child(6));
  EXPECT_TRUE(box->stateLink.IsPrivate());
  EXPECT_EQ(box->GetState(), 0);
  box->Toggle(0, 0);
  EXPECT_EQ(box->GetState(), 1);
}

TEST_F(XmlLoaderTest, UnregisteredElementsAreSkippedWithTheirSubtree) {
  Load(R"(<control>
            <item text="a"/>
            <picture><button/><top><static/></top></picture>
            <button id="kept"><item/><value type="int"/></button>
          </control>)");
  // The button and the static inside the picture element are not made either, and its top element
  // leaves no layout on the root. Loading goes on with the next sibling, which is why the last
  // button is the one child.
  ASSERT_EQ(root.children.GetCount(), 1);
  EXPECT_EQ(Child(0)->GetID(), MString("kept"));
  EXPECT_TRUE(Child(0)->children.IsEmpty());
  EXPECT_TRUE(root.layouts.IsEmpty());
}

// --- layouts -------------------------------------------------------------------------------

TEST_F(XmlLoaderTest, ControlsInALayoutElementAreTheParentsChildrenPlacedByIt) {
  Load(R"(<control>
            <panel id="p">
              <left><static id="s"/></left>
              <top><button id="a"/><grid><button id="c"/></grid><button id="b"/></top>
              <control id="free"/>
            </panel>
          </control>)");
  ASSERT_EQ(root.children.GetCount(), 1);
  MControl& panel = *Child(0);
  EXPECT_EQ(typeid(panel), typeid(MPanel));
  // Nested layouts are not kept inside one another: left, top and the grid within top all land in
  // the panel's one list, in the order their elements open. The five controls likewise become
  // direct children of the panel in document order.
  ASSERT_EQ(panel.layouts.GetCount(), 3);
  ASSERT_EQ(panel.children.GetCount(), 5);
  MLayout* left = LayoutOf(panel, 0);
  MLayout* top = LayoutOf(panel, 1);
  MLayout* grid = LayoutOf(panel, 2);
  EXPECT_EQ(typeid(*left), typeid(MLayoutLeft));
  EXPECT_EQ(typeid(*top), typeid(MLayoutTop));
  EXPECT_EQ(typeid(*grid), typeid(MLayoutGrid));
  const struct {
    int32_t child;
    const char* id;
    MLayoutBase* layout;
  } placed[] = {{0, "s", left}, {1, "a", top}, {2, "c", grid}, {3, "b", grid}, {4, "free", nullptr}};
  for (const auto& p : placed) {
    MControl& control = *panel.GetChild(p.child);
    EXPECT_EQ(control.GetID(), MString(p.id)) << p.id;
    EXPECT_EQ(control.layout, p.layout) << p.id;
    EXPECT_EQ(control.flags.layoutPlaced, p.layout != nullptr) << p.id;
  }
}

TEST_F(XmlLoaderTest, EveryLayoutNameCreatesItsLayout) {
  // Element and class names do not always correspond: "overlay" makes an MLayoutSwitch.
  const struct {
    const char* name;
    const std::type_info& type;
  } cases[] = {{"grid", typeid(MLayoutGrid)},         {"TOP", typeid(MLayoutTop)},
               {"left", typeid(MLayoutLeft)},         {"right", typeid(MLayoutRight)},
               {"bottom", typeid(MLayoutBottom)},     {"corner", typeid(MLayoutCorner)},
               {"vertical", typeid(MLayoutVertical)}, {"horizontal", typeid(MLayoutHorizontal)},
               {"overlay", typeid(MLayoutSwitch)},    {"OccupyBorder", typeid(MLayoutOccupyBorder)}};
  for (const auto& c : cases) {
    MControl parent(nullptr, MString("p"));
    MXMLItem element(MString("control"));
    new MXMLItem(&element, MString(c.name));
    parent.LoadFromXML(element);
    ASSERT_EQ(parent.layouts.GetCount(), 1) << c.name;
    EXPECT_EQ(typeid(*LayoutOf(parent, 0)), c.type) << c.name;
  }
}

TEST_F(XmlLoaderTest, TheClientControlIsNotAppended) {
  Load(R"(<control><grid><button id="client" clientlayout="1"/><button id="cell"/></grid></control>)");
  auto* grid = static_cast<MLayoutGrid*>(LayoutOf(root, 0));
  ASSERT_EQ(root.children.GetCount(), 2);
  // The client control is still an ordinary child of the root, but it has no layout and takes no
  // cell. The grid therefore counts one control, and the second button gets the first cell.
  EXPECT_EQ(root.clientControl, Child(0));
  EXPECT_EQ(Child(0)->layout, nullptr);
  ASSERT_EQ(grid->GetControlCount(), 1);
  EXPECT_EQ(grid->GetControlAt(0), Child(1));
  EXPECT_EQ(grid->GetRow(0).cells[0], Child(1));
}

TEST_F(XmlLoaderTest, GridKeysAndPlacement) {
  Load(R"(<control>
            <grid columns="3"/>
            <grid columns="3"><static/><static hspan="2"/><static vspan="2"/></grid>
            <grid columns="40" rows="4" verticalfill="1"><static/></grid>
          </control>)");
  // Child indices run on across the layouts: the empty grid adds no child, the second grid holds
  // children 0 to 2 and the third holds child 3.
  auto* empty = static_cast<MLayoutGrid*>(LayoutOf(root, 0));
  auto* filled = static_cast<MLayoutGrid*>(LayoutOf(root, 1));
  auto* wide = static_cast<MLayoutGrid*>(LayoutOf(root, 2));
  EXPECT_EQ(empty->GetColumnCount(), 3);
  EXPECT_EQ(empty->GetRowCount(), 0);
  // The first control appends row 0; the span of 2 skips the cell after it.
  ASSERT_EQ(filled->GetRowCount(), 2);
  EXPECT_EQ(filled->GetRow(0).cells[0], Child(0));
  EXPECT_EQ(filled->GetRow(0).cells[1], Child(1));
  // Three columns are used up by the first control and the span of 2, so the third control opens
  // row 1.
  EXPECT_EQ(filled->GetRow(1).cells[0], Child(2));
  // The low 16 bits hold the columns spanned and the high 16 bits the rows, each 1 unless given:
  // hspan 2 gives 0x00010002, vspan 2 gives 0x00020001.
  EXPECT_EQ(Child(1)->placement, 0x00010002u);
  EXPECT_EQ(Child(2)->placement, 0x00020001u);
  // The 40 columns asked for are cut to 32. The 4 rows exist from the start, although a single
  // control fills only one cell.
  EXPECT_EQ(wide->GetColumnCount(), 32);
  EXPECT_EQ(wide->GetRowCount(), 4);
  EXPECT_EQ(wide->GetRow(0).cells[0], Child(3));
}

TEST_F(XmlLoaderTest, ALayoutsDefaultBordersOverrideTheControlsOwn) {
  Load(R"(<control>
            <top deflayoutbordery="4"><static layoutbordery="9" layoutborderx="7"/><static/></top>
            <left><static layoutbordery="9"/></left>
          </control>)");
  // The layout's default wins over the 9 the control asks for. It is set for y only, so the
  // control's own x of 7 stays, and under left, which has no default, the 9 stays too.
  EXPECT_EQ(Child(0)->layoutBorder.y, 4);
  EXPECT_EQ(Child(0)->layoutBorder.x, 7);
  EXPECT_EQ(Child(1)->layoutBorder.y, 4);
  EXPECT_EQ(Child(2)->layoutBorder.y, 9);
}

TEST_F(XmlLoaderTest, SpaceMovesTheNextControlCloser) {
  int32_t second[2] = {0, 0};
  // The two passes differ only in the space attribute. Comparing their results keeps the check
  // free of the borders and gaps that the layout adds in both.
  for (int32_t i = 0; i < 2; ++i) {
    MControl parent(nullptr, MString("p"));
    auto element = Parse(
        i == 0
            ? R"(<control><top><static sizex="30" sizey="10"/><static sizex="30" sizey="10"/></top></control>)"
            : R"(<control><top><static sizex="30" sizey="10" space="-3"/><static sizex="30" sizey="10"/></top></control>)");
    parent.LoadFromXML(*element);
    LayoutOf(parent, 0)->Arrange(parent, MRect{0, 0, 199, 99});
    second[i] = parent.GetChild(1)->position.x;
  }
  EXPECT_EQ(second[1], second[0] - 3);
}

TEST_F(XmlLoaderTest, LayoutSpaceAndOccupyBorderMargins) {
  Load(R"(<control><top layoutspace="5" deflayoutborderx="2"/><occupyborder x1="1" y1="2" x2="3" y2="4"/></control>)");
  EXPECT_EQ(LayoutOf(root, 0)->GetSpace(), 5);
  const MRect left = LayoutOf(root, 1)->Arrange(root, MRect{0, 0, 99, 99});
  // The rectangle's right and bottom are reduced by the margins: 99 - 3 = 96 and 99 - 4 = 95,
  // while left and top become 1 and 2. What Arrange returns is the area left for the layouts after
  // it.
  EXPECT_EQ(left, (MRect{1, 2, 96, 95}));
}

// --- failures ------------------------------------------------------------------------------

TEST_F(XmlLoaderTest, FailuresPassThroughAndKeepWhatWasCreated) {
  const struct {
    const char* xml;
    const char* message;
    // A control joins its parent before its placement is checked, so the rejected static is
    // counted as well: the first case ends with the button and the static, the others with the
    // static alone.
    int32_t children;  // of the root afterwards
  } cases[] = {
      {R"(<control><button/><occupyborder><static/></occupyborder></control>)",
       "Service \"add control to occupy-space layout\" is not implemented.", 2},
      {R"(<control><corner><static/></corner></control>)", "Could not find required attribute (target).", 1},
      {R"(<control><corner><static target="middle"/></corner></control>)", "Invalid target for corner layout.", 1},
      {R"(<control><static layoutplacement="centre"/></control>)", "Invalid MAlignment identifier to parse (centre).",
       1},
  };
  for (const auto& c : cases) {
    // The root serves all cases. Without this, children of earlier cases would be counted and
    // their layouts would remain.
    root.DeleteChildren(0);
    root.DeleteLayouts();
    EXPECT_EQ(LoadError(c.xml), c.message) << c.xml;
    EXPECT_EQ(root.children.GetCount(), c.children) << c.xml;
  }
}

TEST_F(XmlLoaderTest, NestingIsBoundedInsteadOfExhaustingTheStack) {
  for (const int32_t depth : {Loader::kMaxDepth, Loader::kMaxDepth + 1, 300}) {
    MControl parent(nullptr, MString("p"));
    MXMLItem element(MString("control"));
    MXMLItem* inner = &element;
    // Layouts and controls alternate, so both kinds must count towards the limit for kMaxDepth + 1
    // to fail. The outermost element is not part of the depth.
    for (int32_t i = 0; i < depth; ++i) inner = new MXMLItem(inner, MString(i % 2 ? "control" : "top"));
    std::string error;
    try {
      parent.LoadFromXML(element);
    } catch (const MException& e) {
      error = Utf8(e.GetMessage());
    }
    // The limit itself is still allowed; one level more throws. The expected text is worked out
    // from the constant, so the test follows a changed limit.
    EXPECT_EQ(error, depth <= Loader::kMaxDepth ? "" : "XML nesting too deep.") << depth;
  }
  // A failed load leaves the loader usable.
  Load(R"(<control><button/></control>)");
  EXPECT_EQ(root.children.GetCount(), 1);
}

// --- values --------------------------------------------------------------------------------

std::unique_ptr<MValue> MakeValue(const std::string& xml) {
  // The element is destroyed when this function returns, so the value has to stand on its own from
  // then on. The caller owns it, and a type that is not registered gives null.
  auto item = Parse(xml);
  return std::unique_ptr<MValue>(Loader::CreateValue(item.get()));
}

template <class V>
struct Expected {
  // Held as double for every number type, so that one comparison serves integers and floats alike.
  double value, minimum, maximum, small, large;
};

template <class V>
void ExpectNumber(const char* type, const Expected<V>& e, const char* format = "{0}") {
  SCOPED_TRACE(type);
  auto value = MakeValue(std::string("<value type=\"") + type + "\"/>");
  ASSERT_NE(value, nullptr);
  auto* number = dynamic_cast<V*>(value.get());
  ASSERT_NE(number, nullptr);
  // A relative tolerance, with 1e-15 added so that an expected 0 still leaves some room. For 20000
  // it is about 2e-8.
  const auto near = [](double expected) { return std::abs(expected) * 1e-12 + 1e-15; };
  EXPECT_NEAR(double(number->GetValue()), e.value, near(e.value));
  // The start value and the default must be the same, hence one expected number for both.
  EXPECT_NEAR(double(number->GetDefaultValue()), e.value, near(e.value));
  EXPECT_NEAR(double(number->GetMinimum()), e.minimum, near(e.minimum));
  EXPECT_NEAR(double(number->GetMaximum()), e.maximum, near(e.maximum));
  EXPECT_NEAR(double(number->GetSmallStep()), e.small, near(e.small));
  EXPECT_NEAR(double(number->GetLargeStep()), e.large, near(e.large));
  EXPECT_EQ(number->GetFormat(), MString(format));
  EXPECT_TRUE(number->GetLink().IsPrivate());
}

TEST(XmlLoaderValues, NumberTypesStartWithTheirDefaults) {
  using Int = MValueNumber<int, int, 1, 0>;
  ExpectNumber<Int>("int", {0, 0, 100, 1, 10});
  ExpectNumber<Int>("Int32", {0, 0, 100, 1, 10});
  ExpectNumber<MValueNumber<long long, long long, 1, 0>>("int64", {0, 0, 100, 1, 10});
  ExpectNumber<MValueNumber<short, int, 1, 0>>("int16", {0, 0, 100, 1, 10});
  // Steps kept as float are written with an f: 0.1f and 0.1 differ by about 1.5e-9, far more than
  // the tolerance of about 1e-13 allows.
  ExpectNumber<MValueNumber<float, double, 0, 0>>("float", {0, 0, 100, 0.1f, 1.0});
  ExpectNumber<MValueNumber<double, double, 0, 0>>("double", {0, 0, 100, 0.1, 1.0});
  ExpectNumber<MValueStepDouble>("stepdouble", {0, 0, 100, 0.1, 1.0});
  ExpectNumber<MValuePercents>("percents", {0, 0, 1, 0.001, 0.01});
  ExpectNumber<MValueSignalGeneratorShape>("signalgeneratorshape", {5, 0, 15, 0.015, 0.15});
  ExpectNumber<MValueFrequency>("frequency", {1000, 20, 20000, 1.0, 100.0});
  // Held as a base 10 logarithm: the bounds are log10(20) and log10(20000), and the start value 2
  // means 100, where the plain frequency starts at 1000. The range is 3, and the steps are a
  // thousandth and a hundredth of it.
  ExpectNumber<MValueFrequencyLog>("frequencylog", {2, 1.3010299956639813, 4.301029995663981, 0.003, 0.03});
  // The steps come from the range: (20000 - 20) / 1000 = 19.98, and ten times that for the large
  // one.
  ExpectNumber<MValueFrequencyLinear>("frequencylinear", {1000, 20, 20000, 19.98, 199.8});
  ExpectNumber<MValueVolume>("volume", {1, 0, 1, 0.0004f, 0.1f});
  ExpectNumber<MValuePan>("panorama", {0, -1, 1, 0.01f, 0.1f});
  ExpectNumber<MValuePitch>("pitch", {1, 0.25, 4, 0.0375, 0.375}, "{0;+.02}");
  ExpectNumber<MValueTimeMS>("timems", {1, 0, 1, 0.001f, 0.01f});
  auto step = MakeValue(R"(<value type="stepdouble"/>)");
  // The step size is a number of its own, apart from the small step of 0.1 checked above.
  EXPECT_DOUBLE_EQ(static_cast<MValueStepDouble*>(step.get())->GetStepSize(), 0.01);
  auto frequency = MakeValue(R"(<value type="frequency"/>)");
  EXPECT_DOUBLE_EQ(static_cast<MValueFrequency*>(frequency.get())->GetLogMaximum(), std::log10(20000.0));
}

template <class E>
void ExpectEnum(const char* type) {
  SCOPED_TRACE(type);
  auto value = MakeValue(std::string("<value type=\"") + type + "\"/>");
  // Each enumeration gives a different MValueEnum class, so the cast catches a name tied to the
  // wrong one, which the zeros below could not tell apart.
  auto* enumeration = dynamic_cast<MValueEnum<E>*>(value.get());
  ASSERT_NE(enumeration, nullptr);
  EXPECT_EQ(enumeration->GetValue(), 0);
  EXPECT_EQ(enumeration->GetDefaultValue(), 0);
}

TEST(XmlLoaderValues, EnumerationsStartAtTheirFirstName) {
  ExpectEnum<MStdIcon>("stdicon");
  ExpectEnum<MStdBitmap>("stdbitmap");
  ExpectEnum<MStdCursor>("stdcursor");
  ExpectEnum<MStdFont>("stdfont");
  ExpectEnum<MStdColor>("stdcolor");
  ExpectEnum<MHorizontalObjectLayout>("horizontalobjectlayout");
  ExpectEnum<MVerticalObjectLayout>("verticalobjectlayout");
  ExpectEnum<MLocaleLanguage>("language");
  ExpectEnum<MLocaleCountry>("country");
  ExpectEnum<MThreadPriority>("threadpriority");
  ExpectEnum<MControlType>("controltype");
  ExpectEnum<MCaptionType>("captiontype");
  ExpectEnum<MModalValue>("modalvalue");
  ExpectEnum<MCheckBoxState>("CheckBoxState");
}

TEST(XmlLoaderValues, TheElementsPropertiesFollowTheDefaults) {
  auto number = MakeValue(R"(<value type="int" id="depth" min="-5" max="5" value="3" format="{0} x"/>)");
  auto* integer = static_cast<MValueNumber<int, int, 1, 0>*>(number.get());
  EXPECT_EQ(integer->GetName(), MString("depth"));
  // The minimum of -5 lies below the default 0, so the attributes must replace the default range
  // and not merely narrow it.
  EXPECT_EQ(integer->GetMinimum(), -5);
  EXPECT_EQ(integer->GetMaximum(), 5);
  EXPECT_EQ(integer->GetValue(), 3);
  EXPECT_EQ(integer->GetFormat(), MString("{0} x"));
  auto step = MakeValue(R"(<value type="stepdouble" step="0.25"/>)");
  EXPECT_DOUBLE_EQ(static_cast<MValueStepDouble*>(step.get())->GetStepSize(), 0.25);
  auto font = MakeValue(R"(<value type="stdfont" value="large1"/>)");
  // An enumeration's value is given by name in the description and kept as the enumerator's
  // number.
  EXPECT_EQ(static_cast<MValueEnum<MStdFont>*>(font.get())->GetValue(), int(MStdFont::Large1));
}

TEST(XmlLoaderValues, TypeIsRequiredAndUnknownTypesGiveNoValue) {
  EXPECT_EQ(MakeValue(R"(<value type="decibel"/>)"), nullptr);
  try {
    MakeValue(R"(<value value="1"/>)");
    // Reached only if the missing attribute went unnoticed; without it the test would pass when
    // nothing is thrown.
    ADD_FAILURE() << "no exception";
  } catch (const MException& e) {
    EXPECT_EQ(Utf8(e.GetMessage()), "Could not find required attribute (type).");
  }
}

TEST_F(XmlLoaderTest, ValueControlsOwnTheValuesOfTheirElements) {
  Load(R"(<control><knob><value type="percents" value="0.25"/></knob></control>)");
  auto* knob = static_cast<MKnob*>(Child(0));
  auto* percent = dynamic_cast<MValuePercents*>(knob->GetValue());
  ASSERT_NE(percent, nullptr);
  EXPECT_DOUBLE_EQ(percent->GetValue(), 0.25);
  EXPECT_TRUE(knob->valueFlags.ownsValue);
  // A second value without "type" fails; the first stays the knob's own.
  EXPECT_EQ(LoadError(R"(<control><knob><value type="int"/><maxvalue/></knob></control>)"),
            "Could not find required attribute (type).");
  // Index 1, since the knob of the first load is still child 0. The ownership flag is already set
  // when the second value element throws, so the first value keeps an owner in the half-built
  // knob.
  auto* failed = static_cast<MKnob*>(Child(1));
  EXPECT_NE(failed->GetValue(), nullptr);
  EXPECT_TRUE(failed->valueFlags.ownsValue);
}

// A knob shows its "caption" beside the dial, on one centred line; without
// the attribute its caption stays empty.
TEST_F(XmlLoaderTest, AKnobsCaptionAttributeBecomesTheCaptionBesideItsDial) {
  Load(R"(<control><knob caption="Depth"/><knob/></control>)");
  const MContentRef caption = static_cast<MKnob*>(Child(0))->GetCaption();
  ASSERT_FALSE(caption.IsNull());
  EXPECT_EQ(Utf8(caption.GetData().GetText()), "Depth");
  EXPECT_EQ(caption.GetData().textFlags, 25);
  // The second knob stands beside a captioned one, so this also shows that a caption is not
  // carried over to the next element.
  EXPECT_EQ(Utf8(static_cast<MKnob*>(Child(1))->GetCaption().GetData().GetText()), "");
}

}  // namespace
}  // namespace vellisant::test
