#pragma once
// The document a preset window works on: the presets file in memory, its
// path and its folder nodes, with the selected folder; and the folder
// commands that move a whole folder between presets files: Export writes
// the folder to an "mpresets" file, Import replaces the folder's contents
// by such a file's. Every change writes the whole file back.
//
// Threads: the GUI thread of the window that holds it.

#include "foundation/MString.h"
#include "presets/MPresetStore.h"
#include "presets/MPresetTree.h"
#include "presets/MPresetUserInterface.h"
#include "streams/xml/MXMLItem.h"

class MObject;

class MPresetDocument {
 public:
  // Told when the folder nodes were built anew (an import): every node
  // held from before is gone, the top node is selected.
  class FolderListener {
   public:
    virtual void OnFoldersRebuilt() = 0;
    // Just before an import writes the file: true when the file changed
    // elsewhere and the document was read anew, which stops the import
    // (its folder node is gone).
    virtual bool ReloadedBeforeWrite() { return false; }

   protected:
    ~FolderListener() = default;
  };

  // rootName: the root element of a new file (the manager's id + "presets").
  explicit MPresetDocument(const MString& rootName);
  MPresetDocument(const MPresetDocument&) = delete;
  MPresetDocument& operator=(const MPresetDocument&) = delete;

  // Reads the presets file (one that cannot be read gives an empty document
  // and is kept aside at the first save), packs it, builds the folder nodes
  // with the top node selected (a "Directory" without "Name" is a folder
  // with an empty name, kept nameless in the file) and writes the file back
  // when something was packed; that write's MException passes on, the
  // document and its folders standing.
  void Open(const MString& path);

  MXMLItem& GetDocument() { return document_; }
  const MString& GetPath() const { return path_; }
  MPresetTree& GetRoot() { return root_; }
  MPresetTree* GetSelected() const { return selected_; }
  void SetSelected(MPresetTree* node) { selected_ = node; }

  // Packs the document and writes it to the presets file; an unreadable
  // file found at opening is kept aside first, as the outcome reports.
  MPresetSaveOutcome SavePresetFile();

  // Writes the folder's element (the document's root for the top node) as
  // a tab-indented "utf-8" document, replacing an existing file.
  void ExportFolder(const MPresetTree& node, const MString& filePath) const;

  // Replaces the folder's presets and sub-folders by the children of
  // imported's root element, selects the top node, rebuilds the folder
  // nodes and writes the file. Throws before changing anything when a
  // "Directory" of imported has no "Name".
  MPresetSaveOutcome ImportFolder(MPresetTree& node, const MXMLItem& imported);

  // The commands of the Export and Import buttons: the file dialog, the
  // question and the error window through MPresetUserInterface, with
  // window as their owner. Import returns true when the document changed
  // (the window refreshes then); the listener may stop it before it
  // writes.
  void OnExportFolder(MObject* window);
  bool OnImportFolder(MObject* window);

  // Null: none.
  void SetFolderListener(FolderListener* listener) noexcept { listener_ = listener; }

  // The file dialog both commands show (one remembered state).
  static MPresetFileRequest GetFolderFileRequest(bool save);

 private:
  void RebuildFolders();
  bool IsOwnNode(const MPresetTree* node);

  MXMLItem document_;
  MString path_;
  MPresetTree root_;
  MPresetTree* selected_ = nullptr;
  bool unreadableAtOpen_ = false;
  FolderListener* listener_ = nullptr;
};
