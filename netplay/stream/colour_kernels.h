// The kernels behind the colour conversions: a portable one and an AVX2 one, chosen at run
// time. Both give exactly the same bytes; tests hold each against a plain reference.
#pragma once

#include <cstddef>
#include <cstdint>

#include "netplay/stream/colour_conversion.h"

namespace netplay::colour {

// Columns [begin, end) of one row pair (begin and end even).
void BgraToNv12RowPair(const uint8_t* top, const uint8_t* bottom, uint32_t begin, uint32_t end,
                       uint8_t* y_top, uint8_t* y_bottom, uint8_t* uv);
// Columns [begin, end) of one row (begin even).
void Yuv420ToBgraRow(const uint8_t* y, const uint8_t* u, const uint8_t* v, size_t chroma_step,
                     uint32_t begin, uint32_t end, uint8_t* bgra);

void BgraToNv12Portable(const uint8_t* bgra, size_t stride, uint32_t width, uint32_t height,
                        uint8_t* nv12);
void Yuv420ToBgraPortable(const Yuv420View& picture, uint32_t width, uint32_t height,
                          uint8_t* bgra);

// Only where the processor has AVX2 (platform::CpuHasAvx2).
void BgraToNv12Avx2(const uint8_t* bgra, size_t stride, uint32_t width, uint32_t height,
                    uint8_t* nv12);
void Yuv420ToBgraAvx2(const Yuv420View& picture, uint32_t width, uint32_t height, uint8_t* bgra);

}  // namespace netplay::colour
