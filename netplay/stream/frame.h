// A decoded picture as the stream client hands it to its owner.
#pragma once

#include <cstdint>
#include <vector>

namespace netplay {

struct Frame {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4 bytes: B, G, R, 255; top row first
};

}  // namespace netplay
