// A picture as a PNG file's bytes: 24-bit RGB rows, top row first.
#pragma once
#include <cstdint>
#include <vector>

namespace gxfont {
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgb);
}  // namespace gxfont
