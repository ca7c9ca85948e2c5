/*
 * Fills a BGRA picture pixel by pixel, choosing each pixel's colour from its seat's state and the
 * moving stripe offsets.
 */
#include "remote/test_picture.h"

namespace remote {

void DrawTestPicture(const TestPictureInput& input, std::vector<uint8_t>* pixels) {
  pixels->resize(size_t{kTestPictureStride} * kTestPictureHeight);
  // The wrap at 256 is a multiple of the 64-row stripe, so it leaves no jump.
  const uint32_t rows_offset = (2 * input.frame) % 256;
  uint8_t* p = pixels->data();
  for (uint32_t y = 0; y < kTestPictureHeight; ++y) {
    const uint32_t red_stripe = (y + rows_offset) % 64;
    for (uint32_t x = 0; x < kTestPictureWidth; ++x, p += 4) {
      const uint32_t seat = x / 320;
      if (input.buttons[seat] != 0) {
        p[0] = 40;
        p[1] = 220;
        p[2] = 40;
      } else {
        // The largest sum is 90 + 63 = 153, which fits a byte.
        const uint32_t base = input.present[seat] ? 90 : 20;
        p[0] = static_cast<uint8_t>(base + (x + input.scroll) % 64);
        p[1] = static_cast<uint8_t>(base);
        p[2] = static_cast<uint8_t>(base + red_stripe);
      }
      p[3] = 255;
    }
  }
}

}  // namespace remote
