/*
 * Moves one settings object between its owner, the clipboard and files. Copy and SaveFile have
 * StoreObject fill an element called name_; Paste and LoadFile read an element and pass it to
 * Apply, which calls LoadObject only when the name fits. Settings are stored under the owner's
 * window lock held shared and loaded under it held exclusively, while change notices go out after
 * it is released. InitializeTexts has to run before CreateButtons, since it clears the owner that
 * CreateButtons sets.
 */
#include "presets/editor/MClipboardManagerT.h"

#include "controls/buttons/MCaptionButton.h"
#include "controls/core/MControl.h"
#include "foundation/MException.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "platform/system/file_system.h"
#include "presets/MPresetStore.h"
#include "presets/MPresetUserInterface.h"
#include "streams/MEncoding.h"
#include "streams/MMemoryStream.h"
#include "streams/MStdFileStream.h"
#include "streams/xml/MClipboard.h"
#include "streams/xml/MXMLBoundedLoad.h"
#include "streams/xml/MXMLItem.h"

namespace {

// The lengths are compared first because the range covers only a's length: "Band" would otherwise
// match the start of "Bandwidth".
bool SameName(const MString& a, const MString& b) {
  return a.GetLength() == b.GetLength() && MString::CompareRange(a, 0, b, 0, a.GetLength()) == 0;
}

// The text is translated with its {0} still in place, so the lookup does not depend on the path.
MString FileError(const char* text, const MString& path) {
  return MStringFormatter::Create(TranslateText(MString(text))).AddArgument(path).GetResult();
}

}  // namespace

MClipboardManagerBase::~MClipboardManagerBase() = default;

void MClipboardManagerBase::InitializeTexts(const MString& name, const MString& description, const MString& extensions,
                                            const MString& loadTitle, const MString& saveTitle, bool updateOwner) {
  // Until CreateButtons sets an owner, the guards below get a null lock and UpdateOwner does
  // nothing.
  owner_ = nullptr;
  name_ = name;
  description_ = description;
  extensions_ = extensions;
  loadTitle_ = loadTitle;
  saveTitle_ = saveTitle;
  updateOwner_ = updateOwner;
}

void MClipboardManagerBase::CreateButtons(MControl* owner, bool clipboardButtons, bool fileButtons) {
  owner_ = owner;
  auto make = [&](const char* name, MStdIcon icon,
                  void (MClipboardManagerBase::*handler)(MOnItemParams<MCaptionButton*>&)) {
    auto* button = new MCaptionButton(MString(name), MContentRef::FromIcon(icon, 0), false, MValueLink<bool>());
    button->onClick.AddHandler(this, handler);
    // The owner takes over the button; the manager's own pointers are just for reaching it and
    // must not be used to delete it.
    if (owner != nullptr) owner->AddOwnedObject(button);
    return button;
  };
  if (clipboardButtons) {
    copyButton = make("copy", MStdIcon::ClipboardCopy, &MClipboardManagerBase::OnCopy);
    pasteButton = make("paste", MStdIcon::ClipboardPaste, &MClipboardManagerBase::OnPaste);
  }
  if (fileButtons) {
    loadButton = make("load", MStdIcon::Load, &MClipboardManagerBase::OnLoad);
    saveButton = make("save", MStdIcon::Save, &MClipboardManagerBase::OnSave);
  }
}

// Registers on first use and keeps the number; 0 stands for not registered yet. The format is
// keyed by name_, so the name must be set before the first copy or paste.
uint32_t MClipboardManagerBase::RegisterFormat() {
  if (format_ == 0) format_ = MClipboard::RegisterFormat(name_);
  return format_;
}

// --- clipboard -------------------------------------------------------------------------------

void MClipboardManagerBase::Copy() {
  // Shared is enough here because the settings are only read. The guard also covers the transfer
  // to the clipboard.
  MSynchronizationGuard guard(owner_ != nullptr ? owner_->GetWindowLock() : nullptr, MERWLock::kShared);
  const uint32_t format = RegisterFormat();
  MXMLItem element(name_);
  // The 1 goes with StoreObject; loading passes 0 with LoadObject.
  MXMLStoreContext context(1, &element);
  StoreObject(context);
  element.SaveToClipboard(format);
}

bool MClipboardManagerBase::Paste() {
  bool changed = false;
  {
    // Exclusive, because Apply overwrites the settings. The inner block ends the lock before
    // PostChange, so whatever the notice sets off does not run under it.
    MSynchronizationGuard guard(owner_ != nullptr ? owner_->GetWindowLock() : nullptr, MERWLock::kExclusive);
    const uint32_t format = RegisterFormat();
    MXMLItem element{MString()};
    element.LoadFromClipboard(format);
    // Clipboard contents with another root name change nothing: Apply returns false, and there is
    // neither an update nor a notice.
    changed = Apply(element);
    if (changed) UpdateOwner();
  }
  if (changed) PostChange();
  return changed;
}

// The root name is the only test of whether an element belongs to this manager. It comes before
// LoadObject, so a foreign element leaves the settings as they are.
bool MClipboardManagerBase::Apply(MXMLItem& element) {
  if (!SameName(element.name, name_)) return false;
  MXMLStoreContext context(0, &element);
  LoadObject(context);
  return true;
}

void MClipboardManagerBase::UpdateOwner() {
  if (updateOwner_ && owner_ != nullptr) owner_->Update();
}

// --- files -----------------------------------------------------------------------------------

bool MClipboardManagerBase::ChoosePath(bool save, MString& path) {
  MPresetFileRequest request;
  // Each manager name gets its own remembered dialog state: "Band" gives "Bandio".
  request.dialogName = name_ + "io";
  request.save = save;
  const MString& title = save ? saveTitle_ : loadTitle_;
  // An empty title falls back to "Save" or "Load", and either way the text is translated.
  request.title = TranslateText(title.IsEmpty() ? MString(save ? "Save" : "Load") : title);
  request.filter = MFileFilter::Build(description_, extensions_);
  request.options = kFileDialogOptions;
  // An OK with an empty path counts as cancelled, so LoadFile and SaveFile are not called without
  // a path.
  return MPresetUserInterface::Get().ChooseFile(request, owner_, path) && !path.IsEmpty();
}

bool MClipboardManagerBase::Load() {
  MString path;
  return ChoosePath(false, path) && LoadFile(path);
}

bool MClipboardManagerBase::Save() {
  MString path;
  return ChoosePath(true, path) && SaveFile(path);
}

bool MClipboardManagerBase::LoadFile(const MString& path) {
  bool loaded = false;
  try {
    // The guard lives inside the try block, so an exception releases the lock before the catch
    // shows its modal error window.
    MSynchronizationGuard guard(owner_ != nullptr ? owner_->GetWindowLock() : nullptr, MERWLock::kExclusive);
    // Only a regular file of a size a settings file may have is read: a
    // device or a FIFO would block, a huge file is no band.
    vellisant::platform::file_status status;
    // The status is looked at only when the call succeeded. A file of exactly kMaxFileBytes,
    // 16777216 bytes, still passes; one byte more is refused.
    if (vellisant::platform::stat_path(ToUTF8String(path), status) != 0 || !status.is_regular_file ||
        status.size > uint64_t(MPresetStore::kMaxFileBytes))
      throw MException(MString("Not a settings file."));
    MStdFileStream file(path, MStdFileStream::kRead);
    MXMLItem document{MString()};
    // The size check above sees only the compressed bytes; this limit bounds what they inflate to,
    // as a small file can expand to a very large document.
    LoadCompressedWithin(document, file, MPresetStore::kMaxFileBytes);
    if (!Apply(document)) throw MException(MString("Not a settings file."));
    UpdateOwner();
    loaded = true;
  } catch (const MException&) {
    // The user sees this one message with the path for every MException; the texts thrown above
    // are not shown.
    MPresetUserInterface::Get().ShowError(nullptr, FileError("Error loading file \"{0}\".", path));
    return false;
  }
  // Reached only after the try block has ended, so the notice goes out without the lock.
  if (loaded) PostChange();
  return loaded;
}

bool MClipboardManagerBase::SaveFile(const MString& path) {
  try {
    MMemoryStream document;
    {
      // The lock is held just while the settings are turned into bytes. The slower disk write
      // below works on the finished copy and does not keep the window waiting.
      MSynchronizationGuard guard(owner_ != nullptr ? owner_->GetWindowLock() : nullptr, MERWLock::kShared);
      MXMLItem element(name_);
      MXMLStoreContext context(1, &element);
      StoreObject(context);
      // The compressed form is what LoadFile expects, so the two must change together.
      element.SaveCompressed(document, MString("utf-8"));
    }
    document.Seek(0, MStream::kFromBeginning);
    const int32_t size = int32_t(document.GetSize());
    // An empty document passes a null pointer with size 0.
    const uint8_t* bytes = size > 0 ? document.GetCurrentData() : nullptr;
    // Written beside the target and renamed over it: a failed save leaves
    // the old file whole.
    if (vellisant::platform::replace_file_contents(ToUTF8String(path), bytes, size_t(size)) != 0)
      throw MException(MString("Could not write the file."));
  } catch (const MException&) {
    MPresetUserInterface::Get().ShowError(nullptr, FileError("Error saving file \"{0}\".", path));
    return false;
  }
  return true;
}

// --- button handlers -------------------------------------------------------------------------

void MClipboardManagerBase::OnCopy(MOnItemParams<MCaptionButton*>&) {
  CallGuarded("MClipboardManagerT::OnCopy", [&] { Copy(); });
}

void MClipboardManagerBase::OnPaste(MOnItemParams<MCaptionButton*>&) {
  // The result is dropped, so pasting contents that do not fit does nothing and shows no message
  // from here.
  CallGuarded("MClipboardManagerT::OnPaste", [&] { Paste(); });
}

void MClipboardManagerBase::OnLoad(MOnItemParams<MCaptionButton*>&) {
  // Nothing to report from the result: false means a cancelled dialog or a failure that LoadFile
  // has already shown.
  CallGuarded("MClipboardManagerT::OnLoad", [&] { Load(); });
}

void MClipboardManagerBase::OnSave(MOnItemParams<MCaptionButton*>&) {
  CallGuarded("MClipboardManagerT::OnSave", [&] { Save(); });
}
