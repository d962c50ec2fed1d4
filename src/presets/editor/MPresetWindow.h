#pragma once
// The preset window of a preset manager: the manager's presets file as a
// tree of folders on the left and the presets of the selected folder as a
// list on the right, with command buttons under each. It works on its own
// copy of the file (MPresetDocument), read, packed and written back when it
// opens; its commands write the copy back whole.
//
// This is the part every preset type shares; MPresetWindowT<T>
// (MPresetWindowT.h) adds what a row shows and the type's load and store.
// The window never runs the online exchange on opening: that runs only
// when the user asks for it.
//
// Locks: the root's window lock guards the tree's and the list's selection
// and items; LoadState holds it for its whole run.
//
// Threads: GUI thread. The tree's selection event and the list's double
// click and Enter are posted and handled after the input event.

#include "controls/core/MControl.h"
#include "foundation/MException.h"
#include "foundation/MString.h"
#include "lists/MListBoxT.h"
#include "lists/MTreeControl.h"
#include "presets/MPresetDocument.h"
#include "presets/MPresetTree.h"
#include "values/MContentRef.h"

#include <cstdint>

class MButton;
class MLayoutBottom;
class MXMLItem;

// The folder tree of every preset window; one instance serves every preset
// type, whose folder nodes are all MPresetTree.
using MPresetFolderTree = MTreeControlT<MPresetTree>;

class MPresetWindow : public MControl, private MPresetDocument::FolderListener {
 public:
  // The list's smallest client area.
  static constexpr int32_t kMinimalListWidth = 150;
  static constexpr int32_t kMinimalListHeight = 300;
  // Added to the widest row for the list's column width.
  static constexpr int32_t kColumnSpacing = 10;

  ~MPresetWindow() override;

  // MControl::UpdateStyle, then Refresh.
  void UpdateStyle() override;
  // Fills the list with the rows of the selected folder's presets (the
  // top folder selected when none is), keeps the selected row position
  // where the folder has that many rows, and sets the buttons' enabled
  // states.
  void Refresh() override;
  // Restores the saved state in two passes: the tree's first, so that the
  // list is filled from the folder it selects before its own row applies;
  // then the manager's current preset, when there is one, wins.
  void LoadState(MXMLItem& item) override;

  // Selects the folder that holds the preset element in the tree (scrolled
  // into view) and its row in the list. An element the document does not
  // hold in a folder node selects the top folder and no row.
  void SelectPresetFolder(MXMLItem* preset);

  // The selected folder node; null when the tree has no selection.
  MPresetTree* GetSelectedFolder() const noexcept;
  // The preset element of the list's selected row; null when there is no
  // valid row.
  MXMLItem* GetSelectedPreset();

  // The row of a picture preset whose kind cannot draw its preview yet:
  // the standard "eye" icon. Always true.
  static bool FillPreviewPlaceholder(MContentRef& content);

  // The presets file in memory, its path and its folder nodes (the tree's
  // root item, which the document keeps).
  MPresetDocument document;
  // Children, owned by their parents.
  MPresetFolderTree* tree = nullptr;
  MButton* addFolderButton = nullptr;
  MButton* renameButton = nullptr;
  MButton* deleteFolderButton = nullptr;
  MButton* exportButton = nullptr;
  MButton* importButton = nullptr;
  MListBox* list = nullptr;
  MButton* loadButton = nullptr;
  MButton* addPresetButton = nullptr;
  MButton* replaceButton = nullptr;
  MButton* deletePresetButton = nullptr;
  MButton* closeButton = nullptr;
  MLayoutBottom* closeBar = nullptr;
  // The manager's current preset, selected again once the saved state is
  // restored; null when there is none or after that.
  MXMLItem* pendingPreset = nullptr;

 protected:
  // Builds the window over the parent's window (null: none) with the id
  // managerId + "presets" and reads the presets file at path; the derived
  // window then calls SelectCurrentPreset. An MException of reading, packing
  // or writing the file back is dropped: the window shows what the document
  // holds.
  MPresetWindow(const MString& managerId, const MString& path, MControl* parent);

  // The row of a preset element: false leaves the element out of the list.
  virtual bool FillPresetRow(const MXMLItem& preset, MContentRef& content) = 0;

  // Keeps the preset at index of the file's preset order as the pending
  // preset and selects it; an index outside the presets selects nothing.
  void SelectCurrentPreset(int32_t index);

  // The manager's current preset: a position in the file's preset order.
  virtual int32_t GetCurrentPresetIndex() const = 0;
  virtual void SetCurrentPresetIndex(int32_t index) = 0;

  // The commands of the buttons. Load, Add and Replace are the derived
  // window's, which knows the type's load and store. Each runs in one
  // MException handler that shows the message in the error window.
  virtual void OnLoadPreset() = 0;
  virtual void OnAddPreset() = 0;
  virtual void OnReplacePreset() = 0;
  // Deleting a preset that stands before the current one moves the current
  // index down with it, so that it names the same preset.
  void OnDeletePreset();
  // Duplicate and empty names are accepted.
  void OnAddFolder();
  void OnRenameFolder();
  // The parent folder is selected after.
  void OnDeleteFolder();

  // Runs a command's steps; an MException ends them and is shown, the
  // steps done before staying done.
  template <class Steps>
  void RunCommand(Steps steps) {
    try {
      steps();
    } catch (const MException& e) {
      ShowCommandError(e.GetMessage());
    }
  }
  void ShowCommandError(const MString& message);
  // Before a command changes the document: when the file is no longer what
  // the window last read or wrote (another window, the menu's Add or an
  // import wrote it), reloads it, refreshes, tells the user and answers
  // true; the command is then not applied.
  bool ReloadWhenChangedElsewhere();
  // Packs and writes the whole document; a failure throws the writer's
  // message with the note that the change was not saved.
  void WritePresetFile();
  // The position of a preset element in the document's preset order; -1
  // when it is not there.
  int32_t PositionOfPreset(const MXMLItem* preset);
  // The list row that shows the element; null when none does.
  MListBoxItem* RowOfPreset(const MXMLItem* preset);
  // Export and import of the selected folder (the document's commands);
  // an import selects the top folder. An import checks the file as the
  // other commands do before it writes, and records it after.
  void OnExportFolder();
  void OnImportFolder();

 private:
  void BuildTree(MControl& splitter);
  void BuildList(MControl& splitter);
  MButton* AddCommandButton(MControl& parent, MLayoutBottom& layout, const char* id, const char* caption,
                            MStdIcon icon);
  // The document's selection follows the tree's before a document command.
  void SyncDocumentSelection();
  // After an import: the tree lets go of the nodes it held.
  void OnFoldersRebuilt() override;
  bool ReloadedBeforeWrite() override;
  void SetButtonStates(bool subfolder, bool rows);

  // What the window last read or wrote: size, modification time and a
  // digest of the bytes.
  struct FileStamp {
    bool exists = false;
    uint64_t size = 0;
    int64_t modified = 0;
    uint64_t digest = 0;
    bool operator==(const FileStamp&) const = default;
  };
  static FileStamp StampOf(const MString& path);

  NotifyEvent scrollRequest_;
  FileStamp stamp_;

  // Event handlers.
  void OnFolderSelected(MOnNotifyParams& params);
  void OnScrollRequest(MOnNotifyParams& params);
  void OnListActivated(MOnNotifyParams& params);
  void OnListDoubleClick(MOnClickParams& params);
  void OnLoadButton(MOnClickParams& params);
  void OnAddPresetButton(MOnClickParams& params);
  void OnReplaceButton(MOnClickParams& params);
  void OnDeletePresetButton(MOnClickParams& params);
  void OnAddFolderButton(MOnClickParams& params);
  void OnRenameFolderButton(MOnClickParams& params);
  void OnDeleteFolderButton(MOnClickParams& params);
  void OnExportButton(MOnClickParams& params);
  void OnImportButton(MOnClickParams& params);
};
