#pragma once
// The seams through which code above the dialogs asks the user for a file to
// open or to save: the file dialog installs the answers when it is built;
// until then nothing is installed and callers tell the user there is no file
// dialog.
//
// Threads: GUI thread.

#include "foundation/MString.h"

#include <cstdint>

class MControl;

struct MFileRequest {
  MString dialogID;  // the dialog's saved-state id
  MString title;
  MString filterDescription;  // one filter: its description and
  MString extensions;         // its extensions, ";" between them
  uint32_t options = 0;       // the file selector's option bits
  MString startFolder;        // not locked; empty: the dialog's own choice
};

class MSaveFileQuery {
 public:
  // Shows the save dialog modally over the owner (null: the current
  // window). On OK true with the full path, the filter's extension added.
  virtual bool AskSavePath(MControl* owner, const MFileRequest& request, MString& path) = 0;

 protected:
  ~MSaveFileQuery() = default;
};

class MOpenFileQuery {
 public:
  // Shows the open dialog modally over the owner (null: the current
  // window). On OK true with the full path of an existing file.
  virtual bool AskOpenPath(MControl* owner, const MFileRequest& request, MString& path) = 0;

 protected:
  ~MOpenFileQuery() = default;
};

// Null while no file dialog is installed.
MSaveFileQuery* GetSaveFileQuery() noexcept;
void SetSaveFileQuery(MSaveFileQuery* query) noexcept;
MOpenFileQuery* GetOpenFileQuery() noexcept;
void SetOpenFileQuery(MOpenFileQuery* query) noexcept;

// What a caller shows when the query it needs is null.
MString NoFileDialogMessage();
MString NoOpenFileDialogMessage();
