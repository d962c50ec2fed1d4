#pragma once
// Well-known folders of the user and the system, in place of the shell's
// special-folder lookup, after the XDG base-directory rules. Only folders
// with a meaning on Linux are here; the caller refuses the others with its
// own text. Paths have no trailing '/' and the folders are not created.

#include <string>
#include <vector>

namespace vellisant::platform {

enum class SpecialFolder {
  Home,         // $HOME, else the password database's home
  ConfigHome,   // application data: $XDG_CONFIG_HOME, else ~/.config
  DataHome,     // user data: $XDG_DATA_HOME, else ~/.local/share
  Documents,    // $XDG_DOCUMENTS_DIR, else ~/Documents
  Desktop,      // $XDG_DESKTOP_DIR, else ~/Desktop
  Temp,         // $TMPDIR, else /tmp
  UserFonts,    // $XDG_DATA_HOME/fonts (default ~/.local/share/fonts)
  SystemFonts,  // /usr/share/fonts
};

// Returns 0, or ENOENT when no home folder can be found, or EINVAL for a
// value outside the enumeration. Environment values that are not absolute
// paths are ignored, as the XDG rules say.
int SpecialFolderPath(SpecialFolder folder, std::string& path);

// The existing font folders, the user's first: $XDG_DATA_HOME/fonts,
// ~/.fonts, /usr/local/share/fonts, /usr/share/fonts.
std::vector<std::string> FontFolders();

}  // namespace vellisant::platform
