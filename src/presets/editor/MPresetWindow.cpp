/*
 * Shows the folders of a preset document as a tree beside the presets of the selected folder, and
 * edits both. Tree nodes and list rows hold plain pointers into the document, so they have to be
 * dropped before the elements behind them go. Refresh rebuilds the list from the tree's selection.
 * The commands here that delete, add or rename ask the user first, then check whether the file was
 * changed elsewhere, change the document, write the file and refresh. The file stamp taken after
 * the window's own reads and writes is what that check compares with.
 */
#include "presets/editor/MPresetWindow.h"

#include "controls/arrange/MSplitter.h"
#include "controls/buttons/MButton.h"
#include "controls/core/MOkCancelButtonBar.h"
#include "foundation/MException.h"
#include "foundation/MList.h"
#include "foundation/MStringFormatter.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MRenderer.h"
#include "graphics/base/MStyle.h"
#include "lists/MListBoxItem.h"
#include "platform/system/file_system.h"
#include "presets/MPresetPacking.h"
#include "presets/MPresetUserInterface.h"
#include "streams/MEncoding.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr uint32_t kShared = MERWLock::kShared;
// Enabled, and the check-box bit, which the list shows no boxes for.
constexpr uint8_t kRowFlags = MListBoxItemBaseWithFeatures::kEnabled | MListBoxItemBaseWithFeatures::kHasCheckBox;

MString T(const char* text) { return TranslateText(MString(text)); }

// The drawer the rows are measured with, released at the end of a fill.
class MeasuringDrawer {
 public:
  // Both pointers can stay null, for a control without a style or a style without a renderer. A
  // drawer exists only together with its renderer, so the destructor needs to test the drawer
  // alone.
  explicit MeasuringDrawer(MControl& control) : control_(control) {
    if (MStyle* style = control.GetStyle()) renderer_ = style->GetRenderer(control);
    if (renderer_ != nullptr) drawer_ = renderer_->CreateDrawer(control);
  }
  ~MeasuringDrawer() {
    if (drawer_ != nullptr) renderer_->ReleaseDrawer(control_, drawer_);
  }
  MeasuringDrawer(const MeasuringDrawer&) = delete;
  MeasuringDrawer& operator=(const MeasuringDrawer&) = delete;

  // 0 without a drawer.
  int32_t Width(const MContentRef& content) {
    if (drawer_ == nullptr) return 0;
    int32_t width = 0, height = 0;
    content.GetData().ComputeSize(content, *drawer_, width, height);
    return width;
  }

 private:
  MControl& control_;
  MRenderer* renderer_ = nullptr;
  MDrawer* drawer_ = nullptr;
};

// The folder element that holds a preset: the nearest "Directory" above it,
// else the document's root.
MXMLItem* FolderOf(MXMLItem* preset) {
  MXMLItem* folder = preset->GetParent();
  while (folder != nullptr && folder->GetParent() != nullptr && !IsNamed(*folder, "Directory"))
    folder = folder->GetParent();
  return folder;
}

}  // namespace

// The document is opened before the controls are made, because BuildTree hangs the document's root
// node into the tree and the rows come from the same elements.
MPresetWindow::MPresetWindow(const MString& managerId, const MString& path, MControl* parent)
    : MControl(nullptr, managerId + "presets"), document(managerId + "presets" + "presets") {
  InitAsWindow(parent, T("Presets"), true, {0, 0}, {1, 1});
  try {
    document.Open(path);
  } catch (const MException&) {
    // The write-back failed; the document stands.
  }
  // Taken after Open, which may itself write the file. An earlier stamp would make the window's
  // own write look like a change made elsewhere.
  stamp_ = StampOf(document.GetPath());
  document.SetFolderListener(this);
  scrollRequest_.AddHandler(this, &MPresetWindow::OnScrollRequest);
  SetHelp(T("<name>Preset management window</name> provides management for your presets."));

  auto* splitter = new MSplitter(this, MString("splitter"), false);
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    splitter->SetGridSize({2, 1});
  }
  SetClientControl(splitter);
  BuildTree(*splitter);
  BuildList(*splitter);
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    splitter->SetControl({0, 0}, tree);
    splitter->SetControl({1, 0}, list);
  }
  const MCloseButtonBar bar(this);
  closeBar = bar.layout;
  closeButton = bar.closeButton;
}

MPresetWindow::~MPresetWindow() {
  // A shown window closes (and saves its state) while its folders still
  // stand; the base would close it after the document has gone.
  if (flags.windowCreated && IsWindowVisible()) {
    try {
      Close();
    } catch (...) {
      // Destruction goes on without the state.
    }
  }
  // The rows and the tree point into the document, which goes first.
  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  // From here on the document no longer calls back into a window that is being taken apart.
  document.SetFolderListener(nullptr);
  if (list != nullptr) list->DeleteAllItems();
  if (tree != nullptr) tree->rootItem = tree->selectedItem = tree->firstVisibleItem = nullptr;
  pendingPreset = nullptr;
}

void MPresetWindow::BuildTree(MControl& splitter) {
  tree = new MPresetFolderTree(&splitter, MString("tree"));
  tree->SetCaption(T("Folders"), MCaptionType::Small);
  tree->onSelectionChange.AddHandler(this, &MPresetWindow::OnFolderSelected);
  MLayoutBottom* layout = nullptr;
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    // The document keeps the nodes.
    tree->SetOption(MPresetFolderTree::kOwnsRoot, false);
    tree->rootItem = &document.GetRoot();
    tree->selectedItem = tree->firstVisibleItem = nullptr;
    tree->SetOption(MPresetFolderTree::kShowRoot, true);
    layout = new MLayoutBottom(tree);
  }
  tree->SetHelp(
      T("<name>Folders tree</name> lets you organize your presets into any number of folders. Use the buttons in the "
        "bottom to create, rename or delete subfolders."));
  // The command buttons are made after the lock block has ended, since AddCommandButton takes the
  // lock itself once the button stands.
  addFolderButton = AddCommandButton(*tree, *layout, "add", "Add", MStdIcon::Add);
  renameButton = AddCommandButton(*tree, *layout, "rename", "Rename", MStdIcon::Process);
  deleteFolderButton = AddCommandButton(*tree, *layout, "delete", "Delete", MStdIcon::Delete);
  exportButton = AddCommandButton(*tree, *layout, "export", "Export", MStdIcon::Save);
  importButton = AddCommandButton(*tree, *layout, "import", "Import", MStdIcon::Load);
  addFolderButton->onClick.AddHandler(this, &MPresetWindow::OnAddFolderButton);
  renameButton->onClick.AddHandler(this, &MPresetWindow::OnRenameFolderButton);
  deleteFolderButton->onClick.AddHandler(this, &MPresetWindow::OnDeleteFolderButton);
  exportButton->onClick.AddHandler(this, &MPresetWindow::OnExportButton);
  importButton->onClick.AddHandler(this, &MPresetWindow::OnImportButton);
}

void MPresetWindow::BuildList(MControl& splitter) {
  list = new MListBox(&splitter, MString("listbox"));
  list->SetCaption(T("Presets"), MCaptionType::Small);
  MLayoutBottom* layout = nullptr;
  {
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    // Every row as high as its content.
    list->itemHeight = 0;
    list->minimalClientSize = {kMinimalListWidth, kMinimalListHeight};
    layout = new MLayoutBottom(list);
  }
  list->CreateItemList();
  list->doubleClicked.AddHandler(this, &MPresetWindow::OnListDoubleClick);
  list->onItemEnter.AddHandler(this, &MPresetWindow::OnListActivated);
  list->SetFocus();
  list->SetHelp(
      T("<name>Presets list</name> contains all presets available in selected folder. <control>Double-click</control> "
        "or a preset or use <control>Load</control> button to load a preset. Use buttons in the bottom of the list to "
        "perform additional changes."));
  loadButton = AddCommandButton(*list, *layout, "load", "Load", MStdIcon::Load);
  addPresetButton = AddCommandButton(*list, *layout, "add", "Add", MStdIcon::Add);
  replaceButton = AddCommandButton(*list, *layout, "replace", "Replace", MStdIcon::Process);
  deletePresetButton = AddCommandButton(*list, *layout, "delete", "Delete", MStdIcon::Delete);
  loadButton->onClick.AddHandler(this, &MPresetWindow::OnLoadButton);
  addPresetButton->onClick.AddHandler(this, &MPresetWindow::OnAddPresetButton);
  replaceButton->onClick.AddHandler(this, &MPresetWindow::OnReplaceButton);
  deletePresetButton->onClick.AddHandler(this, &MPresetWindow::OnDeletePresetButton);
}

// The parent control receives the button and the layout places it at the parent's bottom, so both
// have to belong together. The button is left out of the tab order, which keeps Tab from stepping
// through each command.
MButton* MPresetWindow::AddCommandButton(MControl& parent, MLayoutBottom& layout, const char* id, const char* caption,
                                         MStdIcon icon) {
  auto* button =
      new MButton(&parent, MString(id), MContentRef::FromTextAndIcon(T(caption), icon, MContentData::kLeftOfText));
  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  button->flags.tabstop = false;
  layout.AppendControl(*button);
  return button;
}

bool MPresetWindow::FillPreviewPlaceholder(MContentRef& content) {
  content = MContentRef::FromIcon(MStdIcon::Eye, 0);
  return true;
}

// The index counts the presets of the whole document in the order of CollectPresetItems, not the
// rows of one folder; an index out of range changes nothing. The preset is selected at once and
// also stays in pendingPreset, because a LoadState that follows would restore an older selection.
// LoadState then selects it again and clears the pointer.
void MPresetWindow::SelectCurrentPreset(int32_t index) {
  MPresetItemList presets;
  CollectPresetItems(document.GetDocument(), presets);
  if (index < 0 || index >= presets.GetCount()) return;
  pendingPreset = presets[index];
  SelectPresetFolder(pendingPreset);
}

// --- the list and the enabled states ------------------------------------------------------

void MPresetWindow::UpdateStyle() {
  MControl::UpdateStyle();
  Refresh();
}

// Rebuilds the list from the selected folder's element and sets the button states to match. The
// old rows are deleted before anything else reads the document, and the fill works on what the
// document holds now. It does nothing until both the tree and the list exist.
void MPresetWindow::Refresh() {
  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  Invalidate();
  if (list == nullptr || tree == nullptr) return;
  // A position and not a preset: after the fill the same position is asked for again, whichever
  // preset stands there by then. It is read first because the rows are about to be deleted.
  const int32_t remembered = list->selectedIndex;
  list->DeleteAllItems();
  list->CreateItemList();
  MPresetTree* folder = GetSelectedFolder();
  // The list needs a folder to show, so without a selection the top folder is taken and selected
  // in the tree as well.
  if (folder == nullptr) {
    folder = &document.GetRoot();
    tree->SetSelected(folder, false);
  }
  MeasuringDrawer measure(*this);
  int32_t widest = 0;
  MXMLItem& element = *folder->element;
  for (int32_t i = 0; i < element.GetSubItemCount(); ++i) {
    MXMLItem* preset = element.GetSubItemAt(i);
    // Only direct children count. Presets in subfolders appear when their own folder is selected.
    if (!IsNamed(*preset, "preset")) continue;
    MContentRef content;
    // A preset can be left out here, and other elements are passed over above, so a row's index
    // need not match its element's index. With children folder, preset, preset, row 0 is child 1.
    // That is why each row carries its element.
    if (!FillPresetRow(*preset, content) || content.IsNull()) continue;
    widest = std::max(widest, measure.Width(content));
    content.GetWritableData().textFlags |= MTextLayout::kSingleLine;
    auto* row = new MListBoxItem(content);
    row->flags = kRowFlags;
    row->userValue.SetBorrowed(preset);
    // Appended directly: one layout for the whole fill.
    list->items->Add(row);
  }
  // Without a drawer the measured widths are 0, which leaves just the spacing; the lower limit
  // keeps the column at least one wide.
  list->columnWidth = std::max(widest + kColumnSpacing, 1);
  list->SetComputeColumnCount(true);
  list->SetSelected(remembered, false);
  list->Refresh();
  // The top folder can be neither renamed nor deleted. OnRenameFolder and OnDeleteFolder refuse it
  // too, so the states here mirror that rule.
  SetButtonStates(folder != &document.GetRoot(), list->GetCount() > 0);
}

void MPresetWindow::SetButtonStates(bool subfolder, bool rows) {
  renameButton->SetEnabled(subfolder);
  deleteFolderButton->SetEnabled(subfolder);
  loadButton->SetEnabled(rows);
  replaceButton->SetEnabled(rows);
  deletePresetButton->SetEnabled(rows);
}

MPresetTree* MPresetWindow::GetSelectedFolder() const noexcept {
  return tree != nullptr ? tree->selectedItem : nullptr;
}

// Answers null for an empty list or a selected index outside the rows. The lock ends with the
// call, and the pointer holds only as long as the element stays in the document: a delete or a
// reload ends it.
MXMLItem* MPresetWindow::GetSelectedPreset() {
  MSynchronizationGuard guard(GetWindowLock(), kShared);
  const int32_t index = list->selectedIndex;
  if (list->items == nullptr || index < 0 || index >= list->GetCount()) return nullptr;
  MListBoxItem* row = (*list->items)[index];
  return row != nullptr ? static_cast<MXMLItem*>(row->userValue.GetPointer()) : nullptr;
}

// Selects the folder first, because Refresh fills the list from the tree's selection, and only
// then looks for the preset's row. The lock is held throughout and Refresh takes it again, so this
// relies on the holder being able to enter it a second time.
void MPresetWindow::SelectPresetFolder(MXMLItem* preset) {
  if (preset == nullptr) return;
  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  MXMLItem* folder = FolderOf(preset);
  MPresetTree* node = FindPresetTreeItemByNode(&document.GetRoot(), folder);
  // Shown, also when a restored state closed a folder above it.
  for (MPresetTree* above = node != nullptr ? node->parent : nullptr; above != nullptr; above = above->parent)
    above->SetOpen(true);
  tree->SetSelected(node, false);
  tree->EnsureItemVisible(node);
  // Before the window's first layout the tree has no rows to scroll: once
  // more when the posted request comes, laid out by then.
  scrollRequest_.Post(MOnNotifyParams{nullptr, this});
  // The rows now belong to the preset's folder. They are compared by element, so presets of equal
  // name are told apart; a preset that got no row leaves the list's selection as Refresh set it.
  Refresh();
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    if ((*list->items)[i]->userValue.GetPointer() != preset) continue;
    list->SetSelected(i, false);
    list->EnsureItemVisible(i);
    break;
  }
}

// Restores in two passes, because the list's state only makes sense for the rows of the restored
// folder. The first pass leaves the list out, Refresh then fills it for the folder the tree came
// back to, and the second pass restores the list with the tree left out. A single pass would apply
// the list's state to the rows of the folder shown before.
void MPresetWindow::LoadState(MXMLItem& item) {
  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  list->flags.enablesavestate = false;
  MControl::LoadState(item);
  list->flags.enablesavestate = true;
  Refresh();
  tree->flags.enablesavestate = false;
  MControl::LoadState(item);
  tree->flags.enablesavestate = true;
  if (pendingPreset != nullptr) {
    MXMLItem* preset = pendingPreset;
    // Cleared before the selection is made, so the request is used once and a later LoadState
    // keeps the restored selection. Coming last, it wins over the restored state.
    pendingPreset = nullptr;
    SelectPresetFolder(preset);
  }
}

// --- commands ---------------------------------------------------------------------------

MPresetWindow::FileStamp MPresetWindow::StampOf(const MString& path) {
  FileStamp stamp;
  const std::string file = ToUTF8String(path);
  vellisant::platform::file_status status;
  if (vellisant::platform::stat_path(file, status) != 0) return stamp;
  stamp.exists = true;
  stamp.size = status.size;
  stamp.modified = status.modified_unix_ms;
  std::vector<uint8_t> bytes;
  // The reader fills a buffer of the limit's size: the size just seen, and
  // some room for a file growing meanwhile (past it: no digest, a change).
  constexpr uint64_t kGrowthRoom = 4096;
  if (vellisant::platform::read_small_regular_file(file, status.size + kGrowthRoom, bytes) != 0) return stamp;
  // FNV-1a: a change of a few bytes within the same second and size shows.
  uint64_t digest = 14695981039346656037ull;
  // The multiplication wraps at 64 bits, which is well defined for unsigned values and part of how
  // the digest works.
  for (uint8_t byte : bytes) digest = (digest ^ byte) * 1099511628211ull;
  stamp.digest = digest;
  return stamp;
}

void MPresetWindow::ShowCommandError(const MString& message) { MPresetUserInterface::Get().ShowError(this, message); }

// A true answer means that the document was read anew, so elements and folders a caller fetched
// earlier must not be used again; the commands return at once. They call this after their dialog,
// because the file can change while the question is open, and before their first change to the
// document.
bool MPresetWindow::ReloadWhenChangedElsewhere() {
  if (StampOf(document.GetPath()) == stamp_) return false;
  {
    // The rows point into the document about to be replaced.
    MSynchronizationGuard guard(GetWindowLock(), kExclusive);
    list->DeleteAllItems();
    pendingPreset = nullptr;
  }
  try {
    document.Open(document.GetPath());
  } catch (const MException&) {
    // The write-back of newly packed presets failed; the document stands.
  }
  // Rebuilt folders select the top folder (OnFoldersRebuilt).
  OnFoldersRebuilt();
  // Renewed from the file as it stands after Open. With the old stamp the next command would find
  // the same difference and reload again.
  stamp_ = StampOf(document.GetPath());
  Refresh();
  ShowCommandError(T("The preset file was changed elsewhere. The window now shows its current contents."));
  return true;
}

// Throws when the file could not be written, and leaves it to the caller to bring the display in
// line with the document.
void MPresetWindow::WritePresetFile() {
  MPresetSaveOutcome outcome;
  try {
    // The writer replaces the file whole, which would pass over a file the
    // user made read-only: refused as the file stream refuses it.
    vellisant::platform::file_status status;
    if (vellisant::platform::stat_path(ToUTF8String(document.GetPath()), status) == 0 && status.write_protected)
      throw MException(MStringFormatter::Create(T("File \"{0}\" could not be created. Make sure there is no "
                                                  "write-protected file already existing."))
                           .AddArgument(document.GetPath())
                           .GetResult(),
                       MException::CodeFileOpen);
    outcome = document.SavePresetFile();
  } catch (const MException& e) {
    // The message gets a closing sentence about the lost change, while the error code stays that
    // of the original failure.
    throw MException(e.GetMessage() + " " + T("The change was not saved."), e.GetCode());
  }
  // The window's own write changes size, time or digest, so the stamp has to follow it; otherwise
  // the next command would take that write for a foreign one.
  stamp_ = StampOf(document.GetPath());
  if (!outcome.keptUnreadableFile.IsEmpty())
    ShowCommandError(MStringFormatter::Create(T("The presets file could not be read. It has been kept as \"{0}\" "
                                                "and a new presets file has been started."))
                         .AddArgument(outcome.keptUnreadableFile)
                         .GetResult());
}

// Counts in the same order as SelectCurrentPreset, across the folders of the document, and
// compares elements and not names. Gives -1 for a preset that is not in the document.
int32_t MPresetWindow::PositionOfPreset(const MXMLItem* preset) {
  MPresetItemList presets;
  CollectPresetItems(document.GetDocument(), presets);
  for (int32_t i = 0; i < presets.GetCount(); ++i)
    if (presets[i] == preset) return i;
  return -1;
}

MListBoxItem* MPresetWindow::RowOfPreset(const MXMLItem* preset) {
  MSynchronizationGuard guard(GetWindowLock(), kShared);
  for (int32_t i = 0; i < list->GetCount(); ++i)
    if ((*list->items)[i]->userValue.GetPointer() == preset) return (*list->items)[i];
  return nullptr;
}

void MPresetWindow::OnDeletePreset() {
  RunCommand([&] {
    MPresetTree* folder = GetSelectedFolder();
    MXMLItem* preset = GetSelectedPreset();
    if (folder == nullptr || preset == nullptr) return;
    if (!MPresetUserInterface::Get().AskQuestion(T("Are you sure you want to delete selected preset?"), this)) return;
    if (ReloadWhenChangedElsewhere()) return;
    // Both positions are read while the preset is still in the document; afterwards it could no
    // longer be found, and the current index could not be corrected.
    const int32_t position = PositionOfPreset(preset);
    const int32_t current = GetCurrentPresetIndex();
    // The row goes with its element, so that no row points at a deleted
    // one whatever the write does.
    list->RemoveItem(RowOfPreset(preset));
    MXMLItem::Delete(preset);
    try {
      WritePresetFile();
    } catch (const MException&) {
      // The preset has already left the document, so the list is filled again before the error
      // goes on to the caller.
      Refresh();
      throw;
    }
    // Presets behind the deleted one move up by one. With the current preset at 5, deleting number
    // 2 makes it 4, while deleting number 7 leaves it at 5.
    if (position >= 0 && position < current) SetCurrentPresetIndex(current - 1);
    Refresh();
  });
}

// Creates the folder twice over: as a "Directory" element, which is what gets written, and as a
// tree node pointing to it, which is what the tree shows. Both need the same name and the same
// parent.
void MPresetWindow::OnAddFolder() {
  RunCommand([&] {
    MPresetTree* parent = GetSelectedFolder();
    if (parent == nullptr) return;
    MString name = T("New folder ");
    if (!MPresetUserInterface::Get().AskText(T("Enter name of the new folder"), name, this)) return;
    if (ReloadWhenChangedElsewhere()) return;
    auto* element = new MXMLItem(parent->element, "Directory");
    element->SetAttribute("Name", name);
    auto* node = new MPresetTree;
    node->parent = parent;
    node->depth = parent->depth + 1;
    node->name = name;
    node->element = element;
    {
      MSynchronizationGuard guard(GetWindowLock(), kExclusive);
      // Siblings are linked in both directions besides standing in the parent's list. Behind
      // children A and B, B gets the new node as its next and the new node gets B as its previous;
      // a first child has no links.
      if (!parent->children.IsEmpty()) {
        MPresetTree* last = parent->children[parent->children.GetCount() - 1];
        last->nextSibling = node;
        node->previousSibling = last;
      }
      parent->children.Add(node);
    }
    WritePresetFile();
    tree->SetSelected(node, false);
    tree->Refresh();
    Refresh();
  });
}

void MPresetWindow::OnRenameFolder() {
  RunCommand([&] {
    MPresetTree* folder = GetSelectedFolder();
    // The top folder is the node without a parent and has no name to change.
    if (folder == nullptr || folder->parent == nullptr) return;
    MString name = folder->name;
    if (!MPresetUserInterface::Get().AskText(T("Enter new name of the folder"), name, this)) return;
    if (ReloadWhenChangedElsewhere()) return;
    // The name is kept in two places: the attribute goes into the file, the node's name is the one
    // offered at the next rename. Changing one alone would let them drift apart.
    folder->element->SetAttribute("Name", name);
    folder->name = name;
    WritePresetFile();
    tree->Refresh();
    Refresh();
  });
}

void MPresetWindow::OnDeleteFolder() {
  RunCommand([&] {
    MPresetTree* folder = GetSelectedFolder();
    if (folder == nullptr || folder->parent == nullptr) return;
    if (!MPresetUserInterface::Get().AskQuestion(
            T("Are you sure you want to delete selected folder including all presets and subfolders?"), this))
      return;
    if (ReloadWhenChangedElsewhere()) return;
    // Fetched before the folder is taken out, because the selection moves to the parent and the
    // parent's child list is changed below.
    MPresetTree* parent = folder->parent;
    {
      MSynchronizationGuard guard(GetWindowLock(), kExclusive);
      // The rows and the tree leave what is about to go.
      list->DeleteAllItems();
      tree->SetSelected(parent, false);
      tree->firstVisibleItem = nullptr;
      if (pendingPreset != nullptr && FindPresetTreeItemByNode(folder, FolderOf(pendingPreset)) != nullptr)
        pendingPreset = nullptr;
      // Takes the presets and subfolders along. The test of pendingPreset has to come before it,
      // since FolderOf walks up through elements that are gone afterwards.
      MXMLItem::Delete(folder->element);
      // Closes the gap in the sibling chain: from A, folder, C it becomes A, C. At either end just
      // the one existing neighbour is changed.
      if (folder->previousSibling != nullptr) folder->previousSibling->nextSibling = folder->nextSibling;
      if (folder->nextSibling != nullptr) folder->nextSibling->previousSibling = folder->previousSibling;
      for (int32_t i = 0; i < parent->children.GetCount(); ++i)
        if (parent->children[i] == folder) {
          parent->children.RemoveAt(i);
          break;
        }
    }
    try {
      WritePresetFile();
    } catch (const MException&) {
      // The folder is already out of the document and the tree, so both views are redrawn before
      // the failure is passed on.
      tree->Refresh();
      Refresh();
      throw;
    }
    tree->Refresh();
    Refresh();
  });
}

// Export and import work on the document's own selection, so the tree's selection is handed over
// before each of them.
void MPresetWindow::SyncDocumentSelection() { document.SetSelected(GetSelectedFolder()); }

// Sets the selection pointers directly, as the nodes they held may have gone with the rebuild. The
// first visible node is cleared for the same reason. A call before the tree exists does nothing.
void MPresetWindow::OnFoldersRebuilt() {
  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  if (tree == nullptr) return;
  tree->selectedItem = &document.GetRoot();
  tree->firstVisibleItem = nullptr;
  tree->Refresh();
}

void MPresetWindow::OnExportFolder() {
  SyncDocumentSelection();
  document.OnExportFolder(this);
}

void MPresetWindow::OnImportFolder() {
  SyncDocumentSelection();
  // A false answer leaves the stamp and the list as they are.
  if (!document.OnImportFolder(this)) return;
  // Also after a failed write, which left the file as it was checked.
  stamp_ = StampOf(document.GetPath());
  Refresh();
}

bool MPresetWindow::ReloadedBeforeWrite() { return ReloadWhenChangedElsewhere(); }

// This links the two halves of the window: a new selection in the tree refills the list.
void MPresetWindow::OnFolderSelected(MOnNotifyParams&) { Refresh(); }
void MPresetWindow::OnScrollRequest(MOnNotifyParams&) {
  // Runs when the posted request arrives and scrolls to what is selected by then, which may differ
  // from the selection at the time of posting.
  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  tree->EnsureItemVisible(tree->selectedItem);
  list->EnsureItemVisible(list->selectedIndex);
}
// Activating a row, double-clicking and the "Load" button all lead to OnLoadPreset, so a change to
// loading belongs there.
void MPresetWindow::OnListActivated(MOnNotifyParams&) { OnLoadPreset(); }
void MPresetWindow::OnListDoubleClick(MOnClickParams&) { OnLoadPreset(); }
void MPresetWindow::OnLoadButton(MOnClickParams&) { OnLoadPreset(); }
void MPresetWindow::OnAddPresetButton(MOnClickParams&) { OnAddPreset(); }
void MPresetWindow::OnReplaceButton(MOnClickParams&) { OnReplacePreset(); }
void MPresetWindow::OnDeletePresetButton(MOnClickParams&) { OnDeletePreset(); }
void MPresetWindow::OnAddFolderButton(MOnClickParams&) { OnAddFolder(); }
void MPresetWindow::OnRenameFolderButton(MOnClickParams&) { OnRenameFolder(); }
void MPresetWindow::OnDeleteFolderButton(MOnClickParams&) { OnDeleteFolder(); }
void MPresetWindow::OnExportButton(MOnClickParams&) { OnExportFolder(); }
void MPresetWindow::OnImportButton(MOnClickParams&) { OnImportFolder(); }
