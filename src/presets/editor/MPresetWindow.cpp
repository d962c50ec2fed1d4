#include "presets/editor/MPresetWindow.h"

#include "controls/arrange/MSplitter.h"
#include "controls/buttons/MButton.h"
#include "controls/core/MOkCancelButtonBar.h"
#include "foundation/MException.h"
#include "foundation/MList.h"
#include "foundation/MTranslationTable.h"
#include "foundation/threads/MERWLock.h"
#include "foundation/threads/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "graphics/MTextLayout.h"
#include "graphics/base/MRenderer.h"
#include "graphics/base/MStyle.h"
#include "lists/MListBoxItem.h"
#include "presets/MPresetPacking.h"
#include "streams/xml/MXMLItem.h"
#include "windowing/layout/MLayoutSide.h"

#include <algorithm>

namespace {

constexpr uint32_t kExclusive = MERWLock::kExclusive;
constexpr uint32_t kShared = MERWLock::kShared;
// Enabled, and the check-box bit, which the list shows no boxes for.
constexpr uint8_t kRowFlags = MListBoxItemBaseWithFeatures::kEnabled | MListBoxItemBaseWithFeatures::kHasCheckBox;

MString T(const char* text) { return TranslateText(MString(text)); }

// The drawer the rows are measured with, released at the end of a fill.
class MeasuringDrawer {
 public:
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

MPresetWindow::MPresetWindow(const MString& managerId, const MString& path, MControl* parent)
    : MControl(nullptr, managerId + "presets"), document(managerId + "presets" + "presets") {
  InitAsWindow(parent, T("Presets"), true, {0, 0}, {1, 1});
  try {
    document.Open(path);
  } catch (const MException&) {
    // The write-back failed; the document stands.
  }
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

void MPresetWindow::Refresh() {
  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  Invalidate();
  if (list == nullptr || tree == nullptr) return;
  const int32_t remembered = list->selectedIndex;
  list->DeleteAllItems();
  list->CreateItemList();
  MPresetTree* folder = GetSelectedFolder();
  if (folder == nullptr) {
    folder = &document.GetRoot();
    tree->SetSelected(folder, false);
  }
  MeasuringDrawer measure(*this);
  int32_t widest = 0;
  MXMLItem& element = *folder->element;
  for (int32_t i = 0; i < element.GetSubItemCount(); ++i) {
    MXMLItem* preset = element.GetSubItemAt(i);
    if (!IsNamed(*preset, "preset")) continue;
    MContentRef content;
    if (!FillPresetRow(*preset, content) || content.IsNull()) continue;
    widest = std::max(widest, measure.Width(content));
    content.GetWritableData().textFlags |= MTextLayout::kSingleLine;
    auto* row = new MListBoxItem(content);
    row->flags = kRowFlags;
    row->userValue.SetBorrowed(preset);
    // Appended directly: one layout for the whole fill.
    list->items->Add(row);
  }
  list->columnWidth = std::max(widest + kColumnSpacing, 1);
  list->SetComputeColumnCount(true);
  list->SetSelected(remembered, false);
  list->Refresh();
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

MXMLItem* MPresetWindow::GetSelectedPreset() {
  MSynchronizationGuard guard(GetWindowLock(), kShared);
  const int32_t index = list->selectedIndex;
  if (list->items == nullptr || index < 0 || index >= list->GetCount()) return nullptr;
  MListBoxItem* row = (*list->items)[index];
  return row != nullptr ? static_cast<MXMLItem*>(row->userValue.GetPointer()) : nullptr;
}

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
  Refresh();
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    if ((*list->items)[i]->userValue.GetPointer() != preset) continue;
    list->SetSelected(i, false);
    list->EnsureItemVisible(i);
    break;
  }
}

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
    pendingPreset = nullptr;
    SelectPresetFolder(preset);
  }
}

// --- commands ---------------------------------------------------------------------------

void MPresetWindow::SyncDocumentSelection() { document.SetSelected(GetSelectedFolder()); }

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
  if (document.OnImportFolder(this)) Refresh();
}

void MPresetWindow::OnFolderSelected(MOnNotifyParams&) { Refresh(); }
void MPresetWindow::OnScrollRequest(MOnNotifyParams&) {
  MSynchronizationGuard guard(GetWindowLock(), kExclusive);
  tree->EnsureItemVisible(tree->selectedItem);
  list->EnsureItemVisible(list->selectedIndex);
}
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
