#pragma once
// The images of the built-in resource pack, drawn here rather than kept as
// binary files: small anti-aliased shapes on a transparent ground. Only the
// ids, sizes and the TGA format are fixed by the callers; the look is ours.

#include <cstdint>
#include <string>
#include <vector>

namespace pack {

struct Image {
  int width = 0;
  int height = 0;
  bool topDown = false;     // row order in the file
  std::vector<float> rgba;  // straight alpha, 0..1, top row first
};

// An uncompressed 32-bit TGA file (image type 2, 8 alpha bits).
std::vector<uint8_t> EncodeTGA(const Image& image);

Image DrawLogo();  // 32 x 32
// kind: "Mute", "Solo" or "Bypass"; on: the lit state.
Image DrawBandButton(const std::string& kind, bool on);  // 11 x 11
// filter: "bandpass", "highpass", ... as the equalizer names them.
Image DrawFilterIcon(const std::string& filter);  // 26 x 16
// number 0: the plain point; 1 to 10: a numbered band point.
Image DrawEqPoint(int number);  // 19 x 19

// The images of the default style definition. Control images are drawn in
// greys that the style tints towards its main colours.
struct StyleImage {
  std::string id;
  Image image;
};
std::vector<StyleImage> DrawStyleImages();
// The 53 standard icons by name ("left" ... "phone"), 16 x 16; names without
// a drawing give an empty image (the style then uses a transparent one).
Image DrawStyleIcon(const std::string& name);
// The 14 standard cursors by name ("arrow" ... "hollow"), 32 x 32, with
// their hot spots.
Image DrawCursor(const std::string& name, int& hotX, int& hotY);

// An 8-bit coverage image (0 uncovered, 255 covered), top row first.
struct Mask {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;
};

// The library's alpha-mask stream with every sector stored as a 256-byte
// block (a 24 x 12 mask: 544 bytes).
std::vector<uint8_t> EncodeMask(const Mask& mask);
// The symbols of the edit's keyboard button and the on-screen keyboard:
// kind "Key" (a keyboard), "Enter" or "Backspace" (their arrows); 24 x 12.
Mask DrawKeyboardMask(const std::string& kind);

}  // namespace pack
