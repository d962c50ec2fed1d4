/*
 * Turns XML elements into controls, layouts and values by looking up their names in tables of
 * creators. The tables live in one registry, filled on first use: the names registered here come
 * first, then those of the added registrars. A name selects a bucket, and each bucket is kept
 * sorted so that it can be searched by halving; insertion and search therefore have to use the
 * same comparison. LoadControls() walks an element's children and gives each to its creator, while
 * CreateValue() goes by an attribute instead of the element's name.
 */
#include "controls/core/MXmlLoader.h"

#include "controls/arrange/MScrollBar.h"
#include "controls/arrange/MSplitter.h"
#include "controls/arrange/MTabSet.h"
#include "controls/arrange/MZoomer.h"
#include "controls/buttons/MButton.h"
#include "controls/buttons/MCheckBox.h"
#include "controls/buttons/MColorButton.h"
#include "controls/content/MControlContent.h"
#include "controls/content/MPanel.h"
#include "controls/edit/MComboEdit.h"
#include "controls/edit/MEdit.h"
#include "controls/values/MKnob.h"
#include "controls/values/MProgressBar.h"
#include "controls/values/MSwitcher.h"
#include "controls/values/MTracker.h"
#include "foundation/MException.h"
#include "foundation/MLocale.h"
#include "foundation/MTranslationTable.h"
#include "foundation/Sorting.h"
#include "foundation/threads/MThread.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MStyle.h"
#include "richtext/MSTMLItem.h"
#include "streams/xml/MXMLItem.h"
#include "values/MContentRef.h"
#include "values/MUnitValues.h"
#include "values/MValue.h"
#include "values/MValueEnum.h"
#include "values/MValueNumber.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutCorner.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutOccupyBorder.h"
#include "windowing/layout/MLayoutSide.h"
#include "windowing/layout/MLayoutSwitch.h"

#include <algorithm>

// Single line, centred vertically.
constexpr uint8_t kTextFlags = MTextLayout::kSingleLine | MTextLayout::kVerticalCentre;

namespace {

using Loader = MControl::MXmlLoader;

// The active LoadControls calls, one per element level below the first.
int32_t loadDepth = 0;

// Counts one level for the length of a LoadControls() call, also when it ends by an exception. The
// check comes before the increment: a constructor that throws has no destructor run, so a refused
// level must not have been counted.
struct DepthGuard {
  DepthGuard() {
    if (loadDepth >= Loader::kMaxDepth) throw MException(TranslateText(MString("XML nesting too deep.")));
    ++loadDepth;
  }
  ~DepthGuard() { --loadDepth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

// Puts the creator before the first entry whose name is not smaller and returns its index. The
// bucket takes ownership. An entry of the same name is not replaced; the new one goes in front of
// it.
template <class C>
int32_t InsertSorted(Loader::Bucket<C>& bucket, C* creator) {
  int32_t position = 0;
  while (position < bucket.count && CompareNames(bucket.items[position]->name, creator->name) < 0) ++position;
  const int32_t count = bucket.count + 1;
  if (count > bucket.capacity) {
    // Capacities are powers of two: five insertions one after another give 1, 2, 4, 4 and 8.
    int32_t capacity = count;
    if (count > 2) {
      capacity = 1;
      while (capacity < count) capacity *= 2;
    }
    // Only the pointers move to the new array; the creators stay where they are, so pointers
    // handed out earlier remain good.
    C** items = new C*[capacity];
    std::copy(bucket.items, bucket.items + bucket.count, items);
    delete[] bucket.items;
    bucket.items = items;
    bucket.capacity = capacity;
  }
  // The ranges overlap, so the tail is shifted right starting from its last entry; a forward copy
  // would overwrite entries not yet moved.
  std::copy_backward(bucket.items + position, bucket.items + bucket.count, bucket.items + count);
  bucket.items[position] = creator;
  bucket.count = count;
  return position;
}

// Returns the index of the name between first and last, both inclusive, or -1. An empty bucket is
// searched with last = -1, and the loop does not run.
template <class C>
int32_t SearchByHalving(int32_t first, int32_t last, const Loader::Bucket<C>& bucket, const MString& name) {
  while (last - first + 1 >= 1) {
    const int32_t n = last - first + 1;
    if (n == 1) return CompareNames(bucket.items[first]->name, name) == 0 ? first : -1;
    // The lower middle: 0 to 3 gives 1, and 0 to 4 gives 2. With two entries it is the first one,
    // so going left leaves an empty range and ends the loop.
    const int32_t middle = (n % 2 == 0) ? first + n / 2 - 1 : first + (n - 1) / 2;
    const int32_t order = CompareNames(bucket.items[middle]->name, name);
    if (order == 0) return middle;
    if (order > 0)
      last = middle - 1;
    else
      first = middle + 1;
  }
  return -1;
}

// The content of a control made without one: the empty text.
MContentRef EmptyContent() { return MContentRef::FromText(MString(), kTextFlags); }

MValueLink<double> Holding(double start) { return MValueLink<double>::Holding(start); }

// The limits are whole numbers because a double cannot be a template argument in older C++
// standards; they are converted to T here. The third argument of the value type is 1 for integers
// and 0 otherwise, and has to match the type named at registration.
template <class T, class S, int minimum, int maximum>
MValueNumber<T, S, std::is_integral_v<T> ? 1 : 0, 0>* NewNumber() {
  return new MValueNumber < T, S, std::is_integral_v<T> ? 1 : 0,
         0 > (MValueLink<T>::Holding(T(0)), T(minimum), T(maximum));
}

template <class E>
MValueEnum<E>* NewEnum() {
  return new MValueEnum<E>(MValueLink<int>::Holding(0));
}

}  // namespace

// A bucket owns its creators as well as the array that holds them.
template <class C>
MControl::MXmlLoader::Bucket<C>::~Bucket() {
  for (int32_t i = 0; i < count; ++i) delete items[i];
  delete[] items;
}

// The destructor is defined only in this file, so both kinds of bucket are instantiated here for
// code elsewhere that destroys one.
template struct MControl::MXmlLoader::Bucket<MControl::MXmlLoader::Creator>;
template struct MControl::MXmlLoader::Bucket<MControl::MXmlLoader::ValueCreator>;

// Made on the first call, so a registrar can be added during static initialisation, whatever the
// order of the files.
MControl::MXmlLoader::Registry& MControl::MXmlLoader::Instance() noexcept {
  static Registry registry;
  return registry;
}

void MControl::MXmlLoader::Initialize() {
  Registry& registry = Instance();
  if (registry.initialized) return;
  // Set before anything is registered, so a call that comes back here from a registrar returns at
  // once instead of starting over.
  registry.initialized = true;
  RegisterOwnNames();
  for (int32_t i = 0; i < registry.registrarCount; ++i) registry.registrars[i]();
}

// Before the first use the function is only stored, and Initialize() runs it later; afterwards it
// also runs at once. Adding it again does nothing, even with the table full, because the duplicate
// check comes before the limit.
void MControl::MXmlLoader::AddRegistrar(void (*registrar)()) {
  Registry& registry = Instance();
  for (int32_t i = 0; i < registry.registrarCount; ++i)
    if (registry.registrars[i] == registrar) return;
  if (registry.registrarCount == kMaxRegistrars) throw MException(MString("Too many XML loader registrars."));
  registry.registrars[registry.registrarCount++] = registrar;
  if (registry.initialized) registrar();
}

int32_t MControl::MXmlLoader::InsertCreator(Bucket<Creator>& bucket, Creator* creator) {
  return InsertSorted(bucket, creator);
}

int32_t MControl::MXmlLoader::InsertCreator(Bucket<ValueCreator>& bucket, ValueCreator* creator) {
  return InsertSorted(bucket, creator);
}

int32_t MControl::MXmlLoader::FindCreator(int32_t first, int32_t last, const Bucket<Creator>& bucket,
                                          const MString& name) {
  return SearchByHalving(first, last, bucket, name);
}

int32_t MControl::MXmlLoader::FindCreator(int32_t first, int32_t last, const Bucket<ValueCreator>& bucket,
                                          const MString& name) {
  return SearchByHalving(first, last, bucket, name);
}

MControl::MXmlLoader::Creator* MControl::MXmlLoader::FindCreator(const MString& name) {
  Initialize();
  // The mask has to be the one used at insertion, or the search would look in the wrong bucket.
  const Bucket<Creator>& bucket = Instance().creators[BucketOf(name, kBucketMask)];
  const int32_t index = FindCreator(0, bucket.count - 1, bucket, name);
  return index < 0 ? nullptr : bucket.items[index];
}

MControl::MXmlLoader::ValueCreator* MControl::MXmlLoader::FindValueCreator(const MString& name) {
  Initialize();
  // Values have a table and a mask of their own, so a value type and a control may share a name.
  const Bucket<ValueCreator>& bucket = Instance().valueCreators[BucketOf(name, kValueBucketMask)];
  const int32_t index = FindCreator(0, bucket.count - 1, bucket, name);
  return index < 0 ? nullptr : bucket.items[index];
}

// Children are handled in document order, which matters because a control goes into the layout
// that is last at that moment. An element without children returns before the depth is counted. An
// unknown name is skipped without an error, and nothing here goes into its contents.
void MControl::MXmlLoader::LoadControls(MControl* parent, MXMLItem* item, bool addToLayout) {
  Initialize();
  const int32_t count = item->GetSubItemCount();
  if (count == 0) return;
  DepthGuard depth;
  for (int32_t i = 0; i < count; ++i) {
    MXMLItem* child = item->GetSubItemAt(i);
    if (Creator* creator = FindCreator(child->GetName())) creator->Create(parent, child, addToLayout);
  }
}

// Null for an unregistered type, so the result has to be checked.
MValue* MControl::MXmlLoader::CreateValue(MXMLItem* item) {
  Initialize();
  const MString type = item->GetRequiredAttribute(MString("type"));
  ValueCreator* creator = FindValueCreator(type);
  return creator ? creator->Create(item) : nullptr;
}

// With three layouts in the parent, the control goes into the one at index 2. The parent's client
// control is left out, and without a layout the control stays unplaced. It is appended before its
// placement is read from the item.
void MControl::MXmlLoader::PlaceInLastLayout(MControl& parent, MControl& control, MXMLItem& item) {
  if (parent.clientControl == &control || parent.layouts.IsEmpty()) return;
  MLayout* layout = MLayout::LayoutAt(parent, parent.layouts.GetCount() - 1);
  layout->AppendControl(control);
  layout->LoadControlPlacement(control, item);
}

// The strings are the names matched against the XML, so changing one breaks the documents that use
// it. A function is passed where the constructor needs more than the parent. It runs for each
// element, so each gets an object of its own.
void MControl::MXmlLoader::RegisterOwnNames() {
  Register<Layout<MLayoutGrid>>("grid", [](MControl* parent) { return new MLayoutGrid(parent, 1, 0); });
  Register<Layout<MLayoutTop>>("top");
  Register<Layout<MLayoutLeft>>("left");
  Register<Layout<MLayoutRight>>("right");
  Register<Layout<MLayoutBottom>>("bottom");
  Register<Layout<MLayoutCorner>>("corner");
  Register<Layout<MLayoutVertical>>("vertical");
  Register<Layout<MLayoutHorizontal>>("horizontal");
  Register<Layout<MLayoutSwitch>>("overlay");
  Register<Layout<MLayoutOccupyBorder>>("occupyborder",
                                        [](MControl* parent) { return new MLayoutOccupyBorder(parent, 0, 0, 0, 0); });

  // The controls, each with its neutral arguments: no content, value or
  // handler of its own, the keyboard button on the edits.
  Register<Control<MControl>>("control");
  Register<Control<MPanel>>("panel", [](MControl* parent) { return new MPanel(parent, MString(), true); });
  Register<Control<MContainer>>("container");
  Register<Control<MStatic>>("static",
                             [](MControl* parent) { return new MStatic(parent, MString(), EmptyContent(), false); });
  Register<Control<MStaticMultiLine>>("multilinestatic", [](MControl* parent) {
    return new MStaticMultiLine(parent, MString(), MString(), MTextLayout::kVerticalCentre);
  });
  Register<Control<MButton>>("button", [](MControl* parent) { return new MButton(parent, MString(), EmptyContent()); });
  Register<Control<MRepeaterButton>>(
      "repeaterbutton", [](MControl* parent) { return new MRepeaterButton(parent, MString(), EmptyContent()); });
  Register<Control<MCheckBox>>("checkbox", [](MControl* parent) {
    return new MCheckBox(parent, MString(), EmptyContent(), MValueLink<uint8_t>());
  });
  Register<Control<MComboEdit>>("comboedit");
  Register<Control<MEdit>>("edit", [](MControl* parent) { return new MEdit(parent, MString(), MString(), true); });
  Register<Control<MMultiLineEdit>>(
      "multilineedit", [](MControl* parent) { return new MMultiLineEdit(parent, MString(), MString(), true); });
  Register<Control<MTabSet>>("tabset", [](MControl* parent) { return new MTabSet(parent, MString(), false); });
  Register<Control<MProgressBar>>("progressbar");
  Register<Control<MScrollBar>>(
      "scrollbar", [](MControl* parent) { return new MScrollBar(parent, MString(), 2, 0, 100, 0, 10, 1); });
  Register<Control<MTracker>>("tracker",
                              [](MControl* parent) { return new MTracker(parent, MString(), nullptr, false); });
  Register<Control<MRotator>>("rotator",
                              [](MControl* parent) { return new MRotator(parent, MString(), nullptr, false); });
  Register<Control<MKnob>>("knob", [](MControl* parent) { return new MKnob(parent, MString(), nullptr, false); });
  Register<Control<MZoomer>>("zoomer");
  Register<Control<MSplitter>>("splitter", [](MControl* parent) { return new MSplitter(parent, MString(), false); });
  Register<Control<MSwitcher>>("switcher",
                               [](MControl* parent) { return new MSwitcher(parent, MString(), nullptr, false); });
  Register<Control<MColorSelectButton>>("colorselectbutton", [](MControl* parent) {
    return new MColorSelectButton(parent, MString(), MValueLink<MColor>());
  });

  // The values, each owning its variable at the initial value.
  Register<Value<MValueNumber<int, int, 1, 0>>>("int", &NewNumber<int, int, 0, 100>);
  Register<Value<MValueNumber<int, int, 1, 0>>>("int32", &NewNumber<int, int, 0, 100>);
  Register<Value<MValueNumber<long long, long long, 1, 0>>>("int64", &NewNumber<long long, long long, 0, 100>);
  Register<Value<MValueNumber<short, int, 1, 0>>>("int16", &NewNumber<short, int, 0, 100>);
  Register<Value<MValueNumber<float, double, 0, 0>>>("float", &NewNumber<float, double, 0, 100>);
  Register<Value<MValueNumber<double, double, 0, 0>>>("double", &NewNumber<double, double, 0, 100>);
  Register<Value<MValueStepDouble>>("stepdouble", [] { return new MValueStepDouble(); });
  Register<Value<MValuePercents>>("percents", [] { return new MValuePercents(Holding(0.0), 0.0, 1.0); });
  Register<Value<MValueSignalGeneratorShape>>("signalgeneratorshape",
                                              [] { return new MValueSignalGeneratorShape(Holding(5.0)); });
  Register<Value<MValueFrequency>>("frequency", [] { return new MValueFrequency(Holding(1000.0), 20.0, 20000.0); });
  // This one works on base-10 logarithms: the start of 2.0 means 100 Hz, whereas the plain and
  // linear frequencies start at 1000.0 and take their limits in Hz.
  Register<Value<MValueFrequencyLog>>("frequencylog",
                                      [] { return new MValueFrequencyLog(Holding(2.0), Log10Of20Hz, Log10Of20000Hz); });
  Register<Value<MValueFrequencyLinear>>("frequencylinear",
                                         [] { return new MValueFrequencyLinear(Holding(1000.0), 20.0, 20000.0); });
  Register<Value<MValueVolume>>("volume", [] { return new MValueVolume(Holding(1.0), 0.0, 1.0); });
  Register<Value<MValuePan>>("panorama", [] { return new MValuePan(Holding(0.0), -1.0, 1.0); });
  Register<Value<MValuePitch>>("pitch", [] { return new MValuePitch(Holding(1.0), 0.25, 4.0); });
  Register<Value<MValueTimeMS>>("timems", [] { return new MValueTimeMS(Holding(1.0), 0.0, 1.0); });
  // The enumerations all start at the value 0 and differ only in the type given to NewEnum().
  Register<Value<MValueEnum<MStdIcon>>>("stdicon", &NewEnum<MStdIcon>);
  Register<Value<MValueEnum<MStdBitmap>>>("stdbitmap", &NewEnum<MStdBitmap>);
  Register<Value<MValueEnum<MStdCursor>>>("stdcursor", &NewEnum<MStdCursor>);
  Register<Value<MValueEnum<MStdFont>>>("stdfont", &NewEnum<MStdFont>);
  Register<Value<MValueEnum<MStdColor>>>("stdcolor", &NewEnum<MStdColor>);
  Register<Value<MValueEnum<MHorizontalObjectLayout>>>("horizontalobjectlayout", &NewEnum<MHorizontalObjectLayout>);
  Register<Value<MValueEnum<MVerticalObjectLayout>>>("verticalobjectlayout", &NewEnum<MVerticalObjectLayout>);
  Register<Value<MValueEnum<MLocaleLanguage>>>("language", &NewEnum<MLocaleLanguage>);
  Register<Value<MValueEnum<MLocaleCountry>>>("country", &NewEnum<MLocaleCountry>);
  Register<Value<MValueEnum<MThreadPriority>>>("threadpriority", &NewEnum<MThreadPriority>);
  Register<Value<MValueEnum<MControlType>>>("controltype", &NewEnum<MControlType>);
  Register<Value<MValueEnum<MCaptionType>>>("captiontype", &NewEnum<MCaptionType>);
  Register<Value<MValueEnum<MModalValue>>>("modalvalue", &NewEnum<MModalValue>);
  Register<Value<MValueEnum<MCheckBoxState>>>("checkboxstate", &NewEnum<MCheckBoxState>);
}
