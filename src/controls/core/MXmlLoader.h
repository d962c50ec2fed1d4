#pragma once
// The registry that turns element names of a control description into
// layouts, controls and values. Names are compared without regard to letter
// case; creators sit in 32 buckets (values in 8) chosen by the name's
// HashNoCase, each bucket kept sorted and searched by halving.
//
// The controls library registers its own layouts, controls and values in
// Initialize. Libraries above it register their classes with Register from
// a function of their own, handed to AddRegistrar:
//
//   void RegisterListCreators() {
//     MControl::MXmlLoader::Register<MControl::MXmlLoader::Control<MListBox>>("listbox");
//   }
//   MControl::MXmlLoader::AddRegistrar(&RegisterListCreators);
//
// Threads: GUI thread only; the one-time filling takes no lock.

#include "controls/core/MControl.h"
#include "foundation/MString.h"
#include "windowing/layout/MLayout.h"

#include <cstdint>
#include <memory>
#include <type_traits>

class MValue;
class MXMLItem;

class MControl::MXmlLoader {
 public:
  // Deeper element nesting throws "XML nesting too deep." instead of
  // running the recursion off the stack.
  static constexpr int32_t kMaxDepth = 256;

  class Creator {
   public:
    // The name refers to the registered text, which must outlive the
    // registry (a literal).
    explicit Creator(const char* creatorName) : name(creatorName) {}
    virtual ~Creator() = default;
    Creator(const Creator&) = delete;
    Creator& operator=(const Creator&) = delete;
    virtual void Create(MControl* parent, MXMLItem* item, bool addToLayout) = 0;

    MString name;
  };

  class ValueCreator {
   public:
    explicit ValueCreator(const char* creatorName) : name(creatorName) {}
    virtual ~ValueCreator() = default;
    ValueCreator(const ValueCreator&) = delete;
    ValueCreator& operator=(const ValueCreator&) = delete;
    // A new value the caller owns.
    virtual MValue* Create(MXMLItem* item) = 0;

    MString name;
  };

  // Builds T under the parent with an empty id and T's neutral arguments,
  // lets it read the element (its own children included), then, inside a
  // layout element, hands it to the parent's last layout unless it became
  // the parent's client control.
  template <class T>
  class Control : public Creator {
   public:
    using Construct = T* (*)(MControl* parent);
    explicit Control(const char* creatorName, Construct construct = &ConstructWithEmptyId)
        : Creator(creatorName), construct_(construct) {}
    void Create(MControl* parent, MXMLItem* item, bool addToLayout) override {
      T* control = construct_(parent);
      control->LoadFromXML(*item);
      if (addToLayout) PlaceInLastLayout(*parent, *control, *item);
    }

    static T* ConstructWithEmptyId(MControl* parent) { return new T(parent, MString()); }

   private:
    Construct construct_;
  };

  // Builds the layout on the parent (it becomes the parent's last layout),
  // lets it read the element, then loads the element's children as the
  // parent's controls placed by it.
  template <class T>
  class Layout : public Creator {
   public:
    using Construct = T* (*)(MControl* parent);
    explicit Layout(const char* creatorName, Construct construct = &ConstructOnOwner)
        : Creator(creatorName), construct_(construct) {}
    void Create(MControl* parent, MXMLItem* item, bool) override {
      MLayout* layout = construct_(parent);
      layout->LoadFromXML(*item);
      LoadControls(parent, item, true);
    }
    static T* ConstructOnOwner(MControl* parent) { return new T(parent); }

   private:
    Construct construct_;
  };

  // Builds a value with its type's defaults, then reads the element's
  // properties into it.
  template <class T>
  class Value : public ValueCreator {
   public:
    using Construct = T* (*)();
    explicit Value(const char* creatorName, Construct construct) : ValueCreator(creatorName), construct_(construct) {}
    MValue* Create(MXMLItem* item) override {
      std::unique_ptr<T> value(construct_());
      value->LoadProperties(*item);
      return value.release();
    }

   private:
    Construct construct_;
  };

  // A sorted list of creators: the entries 0..count-1 of items, by name
  // ignoring case.
  template <class C>
  struct Bucket {
    Bucket() = default;
    ~Bucket();
    Bucket(const Bucket&) = delete;
    Bucket& operator=(const Bucket&) = delete;

    int32_t capacity = 0;
    C** items = nullptr;
    int32_t count = 0;
  };

  // Fills the registry once (the library's own names, then the registrars
  // added so far); later calls return at once.
  static void Initialize();
  // Runs the registrar once: now when the registry is already filled,
  // otherwise during Initialize. A registrar added twice runs once.
  static void AddRegistrar(void (*registrar)());

  // Creates a C (a Control<X>, Layout<X> or Value<X>) with the name and the
  // further constructor arguments and inserts it into its table.
  template <class C, class... Args>
  static void Register(const char* name, Args... args) {
    if constexpr (std::is_base_of_v<ValueCreator, C>) {
      Registry& registry = Instance();
      ValueCreator* creator = new C(name, args...);
      InsertCreator(registry.valueCreators[BucketOf(creator->name, kValueBucketMask)], creator);
      ++registry.valueCreatorCount;
    } else {
      static_assert(std::is_base_of_v<Creator, C>, "Register takes a creator class");
      Registry& registry = Instance();
      Creator* creator = new C(name, args...);
      InsertCreator(registry.creators[BucketOf(creator->name, kBucketMask)], creator);
      ++registry.creatorCount;
    }
  }

  // Sorted insertion; answers the position taken.
  static int32_t InsertCreator(Bucket<Creator>& bucket, Creator* creator);
  static int32_t InsertCreator(Bucket<ValueCreator>& bucket, ValueCreator* creator);
  // Search by halving among the entries first..last; the index or -1.
  static int32_t FindCreator(int32_t first, int32_t last, const Bucket<Creator>& bucket, const MString& name);
  static int32_t FindCreator(int32_t first, int32_t last, const Bucket<ValueCreator>& bucket, const MString& name);

  // The registered creator of a name, or null (Initialize first).
  static Creator* FindCreator(const MString& name);
  static ValueCreator* FindValueCreator(const MString& name);

  // Creates every child element of the item that names a layout or a
  // control, in document order; other names are skipped with their
  // subtree. Throws "XML nesting too deep." below kMaxDepth elements.
  static void LoadControls(MControl* parent, MXMLItem* item, bool addToLayout);
  // A new value (owned by the caller) for the element's required "type";
  // null for a type nobody registered.
  static MValue* CreateValue(MXMLItem* item);

  static int32_t GetCreatorCount() noexcept { return Instance().creatorCount; }
  static int32_t GetValueCreatorCount() noexcept { return Instance().valueCreatorCount; }

 private:
  static constexpr int32_t kBucketMask = 31;
  static constexpr int32_t kValueBucketMask = 7;
  static constexpr int32_t kMaxRegistrars = 16;

  struct Registry {
    Bucket<Creator> creators[kBucketMask + 1];
    int32_t creatorCount = 0;
    Bucket<ValueCreator> valueCreators[kValueBucketMask + 1];
    int32_t valueCreatorCount = 0;
    bool initialized = false;
    void (*registrars[kMaxRegistrars])() = {};
    int32_t registrarCount = 0;
  };

  static Registry& Instance() noexcept;
  static int32_t BucketOf(const MString& name, int32_t mask) noexcept { return name.HashNoCase() & mask; }
  static void RegisterOwnNames();
  // The parent's last layout takes the control and reads its placement,
  // unless the control became the parent's client control.
  static void PlaceInLastLayout(MControl& parent, MControl& control, MXMLItem& item);
};
