// A moving BGRA test picture: a colour gradient with a bright square that moves each step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace netplay::testing {

inline std::vector<uint8_t> MovingPicture(uint32_t width, uint32_t height, size_t stride,
                                          uint32_t step) {
  std::vector<uint8_t> pixels(stride * height, 0);
  const uint32_t square = height / 4;
  const uint32_t left = (step * 8) % (width > square ? width - square : 1);
  const uint32_t top = (step * 4) % (height > square ? height - square : 1);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = pixels.data() + y * stride;
    for (uint32_t x = 0; x < width; ++x) {
      const bool inside = x >= left && x < left + square && y >= top && y < top + square;
      row[4 * x] = inside ? 240 : static_cast<uint8_t>(x * 255 / width);
      row[4 * x + 1] = inside ? 230 : static_cast<uint8_t>(y * 255 / height);
      row[4 * x + 2] = inside ? 40 : static_cast<uint8_t>((x + y + step) & 0xFF);
      row[4 * x + 3] = 255;
    }
  }
  return pixels;
}

}  // namespace netplay::testing
