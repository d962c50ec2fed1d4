#pragma once
// Saving a window's image as a PNG picture, started from the Help caption
// button by a right click with Ctrl, Alt and Shift held. Pictures go to the
// user's pictures folder as the module name without the maker word, two
// digits and ".png"; an existing picture is never replaced.
//
// Threads: GUI thread.

#include "foundation/MString.h"

#include <cstdint>

class MControl;

namespace screenshot {

constexpr uint8_t kCtrl = 16;
constexpr uint8_t kAlt = 32;
constexpr uint8_t kShift = 64;
constexpr int32_t kMaxPictures = 100;

// The module name with every "Quorvane " taken out.
MString BaseName(const MString& moduleName);
// $XDG_PICTURES_DIR when it is an absolute path, else the home folder.
MString PicturesFolder();
// Creates the first free picture "<folder>/<base>NN.png" (NN = 00..99)
// exclusively, writes the bytes and answers its path. Throws MException
// when all hundred exist or the file cannot be created or written.
MString WriteNewPicture(const MString& folder, const MString& baseName, const uint8_t* data, int32_t size);

}  // namespace screenshot

// The right-click action of the Help caption button for `window`: saves the
// screenshot when Ctrl, Alt and Shift are all held, else does nothing.
void OnHelpButtonRightClick(MControl& window);
