/*
 * Converts pictures between BGRA and 4:2:0 luma and chroma, in integer arithmetic with
 * limited-range BT.601 weights. Each public function picks an AVX2 or a portable kernel at its
 * first call and keeps it. The portable kernels walk the picture by rows or row pairs and leave
 * the pixels to row functions, which take a column range and so can also do part of a row.
 */
#include "netplay/stream/colour_conversion.h"

#include <algorithm>

#include "netplay/stream/colour_kernels.h"
#include "platform/cpu.h"

namespace netplay {
namespace colour {
namespace {

inline uint8_t LumaOf(const uint8_t* p) {
  // The weights sum to 220, so white gives 219 + 16 = 235 and black gives 16; no clamp is needed.
  return static_cast<uint8_t>(((66 * p[2] + 129 * p[1] + 25 * p[0] + 128) >> 8) + 16);
}

inline uint8_t Clamp255(int x) { return static_cast<uint8_t>(std::clamp(x, 0, 255)); }

}  // namespace

// begin and end must be even: a chroma step reads columns c and c + 1 of both rows and writes one
// U, V pair at offset c.
void BgraToNv12RowPair(const uint8_t* top, const uint8_t* bottom, uint32_t begin, uint32_t end,
                       uint8_t* y_top, uint8_t* y_bottom, uint8_t* uv) {
  for (uint32_t c = begin; c < end; ++c) {
    y_top[c] = LumaOf(top + 4 * c);
    y_bottom[c] = LumaOf(bottom + 4 * c);
  }
  for (uint32_t c = begin; c < end; c += 2) {
    const uint8_t* a = top + 4 * c;
    const uint8_t* b = bottom + 4 * c;
    const int blue = (a[0] + a[4] + b[0] + b[4]) >> 2;
    const int green = (a[1] + a[5] + b[1] + b[5]) >> 2;
    const int red = (a[2] + a[6] + b[2] + b[6]) >> 2;
    // Each set of weights sums to zero, so any grey gives 128. Pure blue gives 112 + 128 = 240,
    // the top of the range.
    uv[c] = static_cast<uint8_t>(((-38 * red - 74 * green + 112 * blue + 128) >> 8) + 128);
    uv[c + 1] = static_cast<uint8_t>(((112 * red - 94 * green - 18 * blue + 128) >> 8) + 128);
  }
}

void Yuv420ToBgraRow(const uint8_t* y, const uint8_t* u, const uint8_t* v, size_t chroma_step,
                     uint32_t begin, uint32_t end, uint8_t* bgra) {
  for (uint32_t j = begin; j < end; ++j) {
    // The constants below fold in the offsets of 16 and 128 and the rounding: for blue, 298 * 16 +
    // 516 * 128 - 128 = 70688. With y 235 and neutral chroma each colour comes to 255.
    const int a = 298 * y[j];
    // Two neighbouring columns share a chroma sample. A chroma_step of 2 walks interleaved pairs,
    // 1 separate planes.
    const int cu = u[(j / 2) * chroma_step];
    const int cv = v[(j / 2) * chroma_step];
    bgra[4 * j] = Clamp255((a + 516 * cu - 70688) >> 8);
    bgra[4 * j + 1] = Clamp255((a - 100 * cu - 208 * cv + 34784) >> 8);
    bgra[4 * j + 2] = Clamp255((a + 409 * cv - 56992) >> 8);
    bgra[4 * j + 3] = 255;
  }
}

void BgraToNv12Portable(const uint8_t* bgra, size_t stride, uint32_t width, uint32_t height,
                        uint8_t* nv12) {
  // Both planes are packed at width bytes a row, whatever the source stride: for a 4 by 2 picture
  // chroma starts at offset 8.
  uint8_t* chroma = nv12 + size_t{width} * height;
  for (uint32_t k = 0; k < height / 2; ++k) {
    const uint8_t* top = bgra + 2 * k * stride;
    uint8_t* y_top = nv12 + size_t{2 * k} * width;
    BgraToNv12RowPair(top, top + stride, 0, width, y_top, y_top + width,
                      chroma + size_t{k} * width);
  }
}

void Yuv420ToBgraPortable(const Yuv420View& picture, uint32_t width, uint32_t height,
                          uint8_t* bgra) {
  for (uint32_t i = 0; i < height; ++i) {
    const size_t chroma_row = (i / 2) * picture.uv_stride;
    Yuv420ToBgraRow(picture.y + i * picture.y_stride, picture.u + chroma_row,
                    picture.v + chroma_row, static_cast<size_t>(picture.chroma_step), 0, width,
                    bgra + size_t{i} * width * 4);
  }
}

}  // namespace colour

void BgraToNv12(const uint8_t* bgra, size_t stride, uint32_t width, uint32_t height,
                uint8_t* nv12) {
  static const auto kernel =
      platform::CpuHasAvx2() ? colour::BgraToNv12Avx2 : colour::BgraToNv12Portable;
  kernel(bgra, stride, width, height, nv12);
}

void Yuv420ToBgra(const Yuv420View& picture, uint32_t width, uint32_t height, uint8_t* bgra) {
  static const auto kernel =
      platform::CpuHasAvx2() ? colour::Yuv420ToBgraAvx2 : colour::Yuv420ToBgraPortable;
  kernel(picture, width, height, bgra);
}

}  // namespace netplay
