#pragma once
// Well-known folders of the user and the system, in place of the shell's
// special-folder lookup, after the XDG base-directory rules. Only folders
// with a meaning on Linux are here; the caller refuses the others with its
// own text. Paths have no trailing '/' and the folders are not created.

#include <string>
#include <vector>

namespace vellisant::platform {

enum class special_folder {
  home,          // $HOME, else the password database's home
  config_home,   // application data: $XDG_CONFIG_HOME, else ~/.config
  data_home,     // user data: $XDG_DATA_HOME, else ~/.local/share
  cache_home,    // files made again at will: $XDG_CACHE_HOME, else ~/.cache
  documents,     // $XDG_DOCUMENTS_DIR, else ~/Documents
  desktop,       // $XDG_DESKTOP_DIR, else ~/Desktop
  temp,          // $TMPDIR, else /tmp
  user_fonts,    // $XDG_DATA_HOME/fonts (default ~/.local/share/fonts)
  system_fonts,  // /usr/share/fonts
};

// Returns 0, or ENOENT when no home folder can be found, or EINVAL for a
// value outside the enumeration. Environment values that are not absolute
// paths are ignored, as the XDG rules say.
int special_folder_path(special_folder folder, std::string& path);

// The existing font folders, the user's first: $XDG_DATA_HOME/fonts,
// ~/.fonts, /usr/local/share/fonts, /usr/share/fonts.
std::vector<std::string> font_folders();

}  // namespace vellisant::platform
