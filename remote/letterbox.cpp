/*
 * Scales a picture to the window's full width, falls back to its full height if that is too tall,
 * and centres the result.
 */
#include "remote/letterbox.h"

namespace remote {

PictureRect Letterbox(int client_width, int client_height, uint32_t picture_width,
                      uint32_t picture_height) {
  PictureRect r;
  if (picture_width == 0 || picture_height == 0 || client_width <= 0 || client_height <= 0) {
    return r;
  }
  // 64-bit products: a 32-bit picture size times a window size overflows 32 bits.
  int64_t width = client_width;
  int64_t height = int64_t{client_width} * picture_height / picture_width;
  // A 1280x720 picture in a 1920x600 window would be 1080 high, so it becomes 1066x600 at x 427.
  if (height > client_height) {
    height = client_height;
    width = int64_t{picture_width} * client_height / picture_height;
  }
  r.width = static_cast<int>(width);
  r.height = static_cast<int>(height);
  r.x = (client_width - r.width) / 2;
  r.y = (client_height - r.height) / 2;
  return r;
}

}  // namespace remote
