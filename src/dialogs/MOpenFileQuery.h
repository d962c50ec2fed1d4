#pragma once
// The seam through which code above the dialogs asks the user for a file to
// open: the file dialog installs an answer when it is built; until then
// nothing is installed and callers tell the user there is no file dialog.
//
// Threads: GUI thread.

#include "foundation/MString.h"

#include <cstdint>

class MControl;

struct MOpenFileRequest {
  MString dialogID;  // the dialog's saved-state id
  MString title;
  MString filterDescription;  // one filter: its description and
  MString extensions;         // its extensions, ";" between them
  uint32_t options = 0;       // the file selector's option bits
  MString startFolder;        // empty: the dialog's own choice
};

class MOpenFileQuery {
 public:
  // Shows the open dialog modally over the owner (null: the current
  // window). On OK true with the full path of an existing file.
  virtual bool AskOpenPath(MControl* owner, const MOpenFileRequest& request, MString& path) = 0;

 protected:
  ~MOpenFileQuery() = default;
};

// Null while no file dialog is installed.
MOpenFileQuery* GetOpenFileQuery() noexcept;
void SetOpenFileQuery(MOpenFileQuery* query) noexcept;

// What a caller shows when GetOpenFileQuery is null.
MString NoOpenFileDialogMessage();
