#pragma once
// Moves the settings of one object through the system clipboard or a file:
// up to four caption buttons on the owner window (copy, paste, load, save).
// The settings travel as an XML element named after the manager; the
// clipboard carries it as a compact UTF-8 document under a format of the
// same name, files hold it zlib-compressed (plain XML loads too).
//
// A paste or load reads into a copy of the object first: a foreign or
// malformed element, or one that does not load, leaves the object as it
// was. After a change the owner window is updated (when asked) and the
// change event is posted with the object.
//
// Threads: GUI thread. Copy and save hold the owner window's lock shared,
// paste and load exclusively.

#include "foundation/MObject.h"
#include "foundation/MString.h"
#include "foundation/threads/MEvent.h"

#include <cstdint>

class MCaptionButton;
class MControl;
class MXMLItem;
class MXMLStoreContext;

// The record of the manager's change event: the object that changed.
template <class T>
struct MOnObjectParams {
  MEventProcessor* processor = nullptr;
  T* object = nullptr;
};

class MClipboardManagerBase : public MEventTarget {
 public:
  // The dialog options of the load and save dialogs.
  static constexpr uint32_t kFileDialogOptions = 118;

  MClipboardManagerBase() = default;
  MClipboardManagerBase(const MClipboardManagerBase&) = delete;
  MClipboardManagerBase& operator=(const MClipboardManagerBase&) = delete;
  ~MClipboardManagerBase() override;

  // Stores the owner window and makes the buttons asked for ("copy",
  // "paste", then "load", "save"), each handed to the window, which shows
  // it in its caption and deletes it.
  void CreateButtons(MControl* owner, bool clipboardButtons, bool fileButtons);

  // The commands. Copy and Paste let a clipboard or parser failure
  // (MException) through; Paste answers whether the object changed. Load
  // and Save ask for the file and show a failure in the error window.
  void Copy();
  bool Paste();
  bool Load();
  bool Save();
  // The two file commands on a path already chosen; false (and the error
  // shown) on failure.
  bool LoadFile(const MString& path);
  bool SaveFile(const MString& path);

  // The registered format of the manager's name; 0 until the first copy or
  // paste.
  uint32_t GetClipboardFormat() const noexcept { return format_; }
  MControl* GetOwner() const noexcept { return owner_; }
  const MString& GetName() const noexcept { return name_; }

  MCaptionButton* copyButton = nullptr;
  MCaptionButton* pasteButton = nullptr;
  MCaptionButton* loadButton = nullptr;
  MCaptionButton* saveButton = nullptr;

 protected:
  void InitializeTexts(const MString& name, const MString& description, const MString& extensions,
                       const MString& loadTitle, const MString& saveTitle, bool updateOwner);
  // The object's settings into the element (save direction).
  virtual void StoreObject(MXMLStoreContext& context) = 0;
  // Loads the element into a copy and, when that succeeds, into the object.
  virtual void LoadObject(MXMLStoreContext& context) = 0;
  virtual void PostChange() = 0;

 private:
  uint32_t RegisterFormat();
  // Takes the element when it carries the manager's name.
  bool Apply(MXMLItem& element);
  void UpdateOwner();
  bool ChoosePath(bool save, MString& path);
  void OnCopy(MOnItemParams<MCaptionButton*>& params);
  void OnPaste(MOnItemParams<MCaptionButton*>& params);
  void OnLoad(MOnItemParams<MCaptionButton*>& params);
  void OnSave(MOnItemParams<MCaptionButton*>& params);

  uint32_t format_ = 0;
  MControl* owner_ = nullptr;
  MString name_;
  MString description_;
  MString extensions_;
  MString loadTitle_;
  MString saveTitle_;
  bool updateOwner_ = false;
};

template <class T>
class MClipboardManagerT : public MClipboardManagerBase {
 public:
  // Reads (context mode 0) or writes the object's settings.
  using StoreFunction = void (*)(T& object, MXMLStoreContext& context);
  using ChangeEvent = MEvent<MOnObjectParams<T>, MHandlerNoAdditionals>;

  // The object (not owned) and how it is stored, the names, and whether
  // the owner window is updated after a paste or a load. The extensions
  // are separated by ";"; empty titles mean "Load" and "Save".
  void Initialize(T* object, StoreFunction store, const MString& name, const MString& description,
                  const MString& extensions, const MString& loadTitle, const MString& saveTitle, bool updateOwner) {
    object_ = object;
    store_ = store;
    InitializeTexts(name, description, extensions, loadTitle, saveTitle, updateOwner);
  }

  T* GetObject() const noexcept { return object_; }

  ChangeEvent onChange;

 protected:
  void StoreObject(MXMLStoreContext& context) override {
    if (object_ != nullptr && store_ != nullptr) store_(*object_, context);
  }
  void LoadObject(MXMLStoreContext& context) override {
    if (object_ == nullptr || store_ == nullptr) return;
    T copy = *object_;
    store_(copy, context);
    *object_ = copy;
  }
  void PostChange() override {
    MOnObjectParams<T> params;
    params.object = object_;
    onChange.Post(params);
  }

 private:
  T* object_ = nullptr;
  StoreFunction store_ = nullptr;
};
