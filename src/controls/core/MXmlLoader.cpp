#include "controls/core/MXmlLoader.h"

#include "foundation/MException.h"
#include "foundation/MTranslationTable.h"
#include "foundation/Sorting.h"
#include "foundation/values/MValue.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/layout/MLayoutClient.h"
#include "windowing/layout/MLayoutCorner.h"
#include "windowing/layout/MLayoutGrid.h"
#include "windowing/layout/MLayoutOccupyBorder.h"
#include "windowing/layout/MLayoutSide.h"
#include "windowing/layout/MLayoutSwitch.h"

#include <algorithm>

namespace {

using Loader = MControl::MXmlLoader;

// The active LoadControls calls, one per element level below the first.
int32_t loadDepth = 0;

struct DepthGuard {
  DepthGuard() {
    if (loadDepth >= Loader::kMaxDepth) throw MException(TranslateText(MString("XML nesting too deep.")));
    ++loadDepth;
  }
  ~DepthGuard() { --loadDepth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

template <class C>
int32_t InsertSorted(Loader::Bucket<C>& bucket, C* creator) {
  int32_t position = 0;
  while (position < bucket.count && CompareNames(bucket.items[position]->name, creator->name) < 0) ++position;
  const int32_t count = bucket.count + 1;
  if (count > bucket.capacity) {
    int32_t capacity = count;
    if (count > 2) {
      capacity = 1;
      while (capacity < count) capacity *= 2;
    }
    C** items = new C*[capacity];
    std::copy(bucket.items, bucket.items + bucket.count, items);
    delete[] bucket.items;
    bucket.items = items;
    bucket.capacity = capacity;
  }
  std::copy_backward(bucket.items + position, bucket.items + bucket.count, bucket.items + count);
  bucket.items[position] = creator;
  bucket.count = count;
  return position;
}

template <class C>
int32_t SearchByHalving(int32_t first, int32_t last, const Loader::Bucket<C>& bucket, const MString& name) {
  while (last - first + 1 >= 1) {
    const int32_t n = last - first + 1;
    if (n == 1) return CompareNames(bucket.items[first]->name, name) == 0 ? first : -1;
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

}  // namespace

template <class C>
MControl::MXmlLoader::Bucket<C>::~Bucket() {
  for (int32_t i = 0; i < count; ++i) delete items[i];
  delete[] items;
}

template struct MControl::MXmlLoader::Bucket<MControl::MXmlLoader::Creator>;
template struct MControl::MXmlLoader::Bucket<MControl::MXmlLoader::ValueCreator>;

MControl::MXmlLoader::Registry& MControl::MXmlLoader::Instance() noexcept {
  static Registry registry;
  return registry;
}

void MControl::MXmlLoader::Initialize() {
  Registry& registry = Instance();
  if (registry.initialized) return;
  registry.initialized = true;
  RegisterOwnNames();
  for (int32_t i = 0; i < registry.registrarCount; ++i) registry.registrars[i]();
}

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
  const Bucket<Creator>& bucket = Instance().creators[BucketOf(name, kBucketMask)];
  const int32_t index = FindCreator(0, bucket.count - 1, bucket, name);
  return index < 0 ? nullptr : bucket.items[index];
}

MControl::MXmlLoader::ValueCreator* MControl::MXmlLoader::FindValueCreator(const MString& name) {
  Initialize();
  const Bucket<ValueCreator>& bucket = Instance().valueCreators[BucketOf(name, kValueBucketMask)];
  const int32_t index = FindCreator(0, bucket.count - 1, bucket, name);
  return index < 0 ? nullptr : bucket.items[index];
}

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

MValue* MControl::MXmlLoader::CreateValue(MXMLItem* item) {
  Initialize();
  const MString type = item->GetRequiredAttribute(MString("type"));
  ValueCreator* creator = FindValueCreator(type);
  return creator ? creator->Create(item) : nullptr;
}

void MControl::MXmlLoader::PlaceInLastLayout(MControl& parent, MControl& control, MXMLItem& item) {
  if (parent.clientControl == &control || parent.layouts.IsEmpty()) return;
  MLayout* layout = MLayout::LayoutAt(parent, parent.layouts.GetCount() - 1);
  layout->AppendControl(control);
  layout->LoadControlPlacement(control, item);
}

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

  Register<Control<MControl>>("control");
}
