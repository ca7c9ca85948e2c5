#include "netplay/stream/colour_conversion.h"

#include <algorithm>

namespace netplay {
namespace {

inline uint8_t LumaOf(const uint8_t* p) {
  return static_cast<uint8_t>(((66 * p[2] + 129 * p[1] + 25 * p[0] + 128) >> 8) + 16);
}

inline uint8_t Clamp255(int x) { return static_cast<uint8_t>(std::clamp(x, 0, 255)); }

}  // namespace

void BgraToNv12(const uint8_t* bgra, size_t stride, uint32_t width, uint32_t height,
                uint8_t* nv12) {
  uint8_t* chroma = nv12 + size_t{width} * height;
  for (uint32_t k = 0; k < height / 2; ++k) {
    const uint8_t* top = bgra + 2 * k * stride;
    const uint8_t* bottom = top + stride;
    uint8_t* y_top = nv12 + size_t{2 * k} * width;
    uint8_t* y_bottom = y_top + width;
    uint8_t* uv = chroma + size_t{k} * width;
    for (uint32_t c = 0; c < width; ++c) {
      y_top[c] = LumaOf(top + 4 * c);
      y_bottom[c] = LumaOf(bottom + 4 * c);
    }
    for (uint32_t j = 0; j < width / 2; ++j) {
      const uint8_t* a = top + 8 * j;
      const uint8_t* b = bottom + 8 * j;
      const int blue = (a[0] + a[4] + b[0] + b[4]) >> 2;
      const int green = (a[1] + a[5] + b[1] + b[5]) >> 2;
      const int red = (a[2] + a[6] + b[2] + b[6]) >> 2;
      uv[2 * j] = static_cast<uint8_t>(((-38 * red - 74 * green + 112 * blue + 128) >> 8) + 128);
      uv[2 * j + 1] = static_cast<uint8_t>(((112 * red - 94 * green - 18 * blue + 128) >> 8) + 128);
    }
  }
}

void Yuv420ToBgra(const Yuv420View& picture, uint32_t width, uint32_t height, uint8_t* bgra) {
  const size_t step = static_cast<size_t>(picture.chroma_step);
  for (uint32_t i = 0; i < height; ++i) {
    const uint8_t* y = picture.y + i * picture.y_stride;
    const uint8_t* u = picture.u + (i / 2) * picture.uv_stride;
    const uint8_t* v = picture.v + (i / 2) * picture.uv_stride;
    uint8_t* out = bgra + size_t{i} * width * 4;
    for (uint32_t j = 0; j < width; ++j) {
      const int a = 298 * y[j];
      const int cu = u[(j / 2) * step];
      const int cv = v[(j / 2) * step];
      out[4 * j] = Clamp255((a + 516 * cu - 70688) >> 8);
      out[4 * j + 1] = Clamp255((a - 100 * cu - 208 * cv + 34784) >> 8);
      out[4 * j + 2] = Clamp255((a + 409 * cv - 56992) >> 8);
      out[4 * j + 3] = 255;
    }
  }
}

}  // namespace netplay
