// Where a picture lands in the window: as large as fits, aspect kept, centred.
#pragma once

#include <cstdint>

namespace remote {

struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Integer arithmetic, rounding down: fit the width first, the height if that is too tall.
PictureRect Letterbox(int client_width, int client_height, uint32_t picture_width,
                      uint32_t picture_height);

}  // namespace remote
