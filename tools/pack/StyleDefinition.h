#pragma once
// The default style definition (mstyle.qrf): the definition document, its
// images drawn by Artwork.cpp and a font file as the fallback of the
// installed faces, packed as a resource pack with a zlib-compressed index.

#include <cstdint>
#include <vector>

namespace pack {

std::vector<uint8_t> BuildStylePack(const std::vector<uint8_t>& fontFile);

}  // namespace pack
