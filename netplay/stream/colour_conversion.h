// Exact integer conversions between BGRA pictures and 4:2:0 pictures (NV12 or planar).
#pragma once

#include <cstddef>
#include <cstdint>

namespace netplay {

// A 4:2:0 picture: full-size Y plane, half-size chroma. For NV12, u points at the interleaved
// plane, v = u + 1 and chroma_step = 2; for planar 4:2:0, chroma_step = 1.
struct Yuv420View {
  const uint8_t* y = nullptr;
  const uint8_t* u = nullptr;
  const uint8_t* v = nullptr;
  size_t y_stride = 0;
  size_t uv_stride = 0;
  int chroma_step = 1;
};

// width and height even. Writes width * height * 3 / 2 bytes: Y rows of width bytes, then
// height / 2 rows of width bytes holding U, V pairs.
void BgraToNv12(const uint8_t* bgra, size_t stride, uint32_t width, uint32_t height, uint8_t* nv12);

// Writes width * height * 4 bytes of B, G, R, 255, rows tightly packed.
void Yuv420ToBgra(const Yuv420View& picture, uint32_t width, uint32_t height, uint8_t* bgra);

}  // namespace netplay
