// AVX2 kernels, built with AVX2 enabled for this file only and used only where the processor
// has it. Every step is an exact integer rewrite of the portable formulas.
#include <immintrin.h>

#include "netplay/stream/colour_kernels.h"

namespace netplay::colour {
namespace {

struct Channels {
  __m256i b, g, r;  // 16 pixels each, as 16-bit lanes in pixel order
};

// 16 BGRA pixels to three channels of 16-bit lanes.
inline Channels Split16(const uint8_t* p) {
  const __m256i group = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4,
                                         8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  // Each register becomes B0-7, G0-7, R0-7, A0-7 in its four 64-bit quarters.
  const __m256i lo = _mm256_permutevar8x32_epi32(
      _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), group), order);
  const __m256i hi = _mm256_permutevar8x32_epi32(
      _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), group),
      order);
  const __m256i br = _mm256_unpacklo_epi64(lo, hi);  // B0-15 | R0-15
  const __m256i ga = _mm256_unpackhi_epi64(lo, hi);  // G0-15 | A0-15
  return {_mm256_cvtepu8_epi16(_mm256_castsi256_si128(br)),
          _mm256_cvtepu8_epi16(_mm256_castsi256_si128(ga)),
          _mm256_cvtepu8_epi16(_mm256_extracti128_si256(br, 1))};
}

// Y = ((66R + 129G + 25B + 128) >> 8) + 16; the sum stays below 65536, so unsigned 16-bit
// lanes hold it exactly.
inline void StoreLuma(const Channels& c, uint8_t* out) {
  __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(c.r, _mm256_set1_epi16(66)),
                                 _mm256_mullo_epi16(c.g, _mm256_set1_epi16(129)));
  sum = _mm256_add_epi16(sum, _mm256_mullo_epi16(c.b, _mm256_set1_epi16(25)));
  sum = _mm256_add_epi16(sum, _mm256_set1_epi16(128));
  const __m256i y = _mm256_add_epi16(_mm256_srli_epi16(sum, 8), _mm256_set1_epi16(16));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_packus_epi16(_mm256_castsi256_si128(y), _mm256_extracti128_si256(y, 1)));
}

// Sums of horizontal pairs of top + bottom: 8 blocks as 32-bit lanes.
inline __m256i BlockSums(__m256i top, __m256i bottom) {
  return _mm256_madd_epi16(_mm256_add_epi16(top, bottom), _mm256_set1_epi16(1));
}

// 16 blocks (two groups of 8) to their averages in 16-bit lanes, order 0-3, 8-11, 4-7, 12-15.
inline __m256i Averages(__m256i first, __m256i second) {
  return _mm256_srli_epi16(_mm256_packs_epi32(first, second), 2);
}

// a*x + b*y + c*z + 128, then >> 8 and + 128. Every partial sum lies within +-28,688, so signed
// 16-bit lanes are exact.
inline __m256i Chroma(__m256i x, __m256i y, __m256i z, short a, short b, short c) {
  __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(x, _mm256_set1_epi16(a)),
                                 _mm256_mullo_epi16(y, _mm256_set1_epi16(b)));
  sum = _mm256_add_epi16(sum, _mm256_mullo_epi16(z, _mm256_set1_epi16(c)));
  sum = _mm256_add_epi16(sum, _mm256_set1_epi16(128));
  return _mm256_add_epi16(_mm256_srai_epi16(sum, 8), _mm256_set1_epi16(128));
}

// 32 columns of a row pair.
inline void RowPair32(const uint8_t* top, const uint8_t* bottom, uint8_t* y_top, uint8_t* y_bottom,
                      uint8_t* uv) {
  const Channels t0 = Split16(top), t1 = Split16(top + 64);
  const Channels b0 = Split16(bottom), b1 = Split16(bottom + 64);
  StoreLuma(t0, y_top);
  StoreLuma(t1, y_top + 16);
  StoreLuma(b0, y_bottom);
  StoreLuma(b1, y_bottom + 16);
  const __m256i blue = Averages(BlockSums(t0.b, b0.b), BlockSums(t1.b, b1.b));
  const __m256i green = Averages(BlockSums(t0.g, b0.g), BlockSums(t1.g, b1.g));
  const __m256i red = Averages(BlockSums(t0.r, b0.r), BlockSums(t1.r, b1.r));
  const __m256i u = Chroma(red, green, blue, -38, -74, 112);
  const __m256i v = Chroma(red, green, blue, 112, -94, -18);
  const __m256i pairs = _mm256_or_si256(u, _mm256_slli_epi16(v, 8));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(uv),
                      _mm256_permute4x64_epi64(pairs, _MM_SHUFFLE(3, 1, 2, 0)));
}

// 16 chroma values for 16 pixels, each of 8 samples twice, as 16-bit lanes.
inline __m256i Widen(__m128i samples, __m128i pick) {
  return _mm256_cvtepu8_epi16(_mm_shuffle_epi8(samples, pick));
}

// 16 pixels. With B, G, R written as 256 * whole + rest, every rest is a non-negative sum
// below 65536 (unsigned 16-bit lanes exact) and every whole part a small signed number:
//   (298Y + 516U - 70688) >> 8 = Y + 2U - 277 + ((42Y + 4U + 224) >> 8)
//   (298Y - 100U - 208V + 34784) >> 8 = Y - U - V + 135 + ((42Y + 156U + 48V + 224) >> 8)
//   (298Y + 409V - 56992) >> 8 = Y + V - 223 + ((42Y + 153V + 96) >> 8)
inline void Pixels16(const uint8_t* y_row, __m256i u, __m256i v, uint8_t* out) {
  const __m256i y = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y_row)));
  const __m256i y42 = _mm256_mullo_epi16(y, _mm256_set1_epi16(42));
  const __m256i blue_rest = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_add_epi16(y42, _mm256_slli_epi16(u, 2)), _mm256_set1_epi16(224)), 8);
  const __m256i blue = _mm256_add_epi16(_mm256_add_epi16(y, _mm256_add_epi16(u, u)),
                                        _mm256_sub_epi16(blue_rest, _mm256_set1_epi16(277)));
  __m256i green_rest = _mm256_add_epi16(y42, _mm256_mullo_epi16(u, _mm256_set1_epi16(156)));
  green_rest = _mm256_add_epi16(green_rest, _mm256_mullo_epi16(v, _mm256_set1_epi16(48)));
  green_rest = _mm256_srli_epi16(_mm256_add_epi16(green_rest, _mm256_set1_epi16(224)), 8);
  const __m256i green = _mm256_add_epi16(_mm256_sub_epi16(y, _mm256_add_epi16(u, v)),
                                         _mm256_add_epi16(green_rest, _mm256_set1_epi16(135)));
  const __m256i red_rest = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_add_epi16(y42, _mm256_mullo_epi16(v, _mm256_set1_epi16(153))),
                       _mm256_set1_epi16(96)),
      8);
  const __m256i red =
      _mm256_add_epi16(_mm256_add_epi16(y, v), _mm256_sub_epi16(red_rest, _mm256_set1_epi16(223)));
  // Saturating packs clamp to 0..255: per 128-bit half, B0-7 G0-7 and R0-7 A0-7.
  const __m256i bg = _mm256_packus_epi16(blue, green);
  const __m256i ra = _mm256_packus_epi16(red, _mm256_set1_epi16(255));
  const __m256i zip = _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 0, 8,
                                       1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
  const __m256i bg_pairs = _mm256_shuffle_epi8(bg, zip);
  const __m256i ra_pairs = _mm256_shuffle_epi8(ra, zip);
  const __m256i first = _mm256_unpacklo_epi16(bg_pairs, ra_pairs);   // pixels 0-3 | 8-11
  const __m256i second = _mm256_unpackhi_epi16(bg_pairs, ra_pairs);  // pixels 4-7 | 12-15
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      _mm256_permute2x128_si256(first, second, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32),
                      _mm256_permute2x128_si256(first, second, 0x31));
}

}  // namespace

void BgraToNv12Avx2(const uint8_t* bgra, size_t stride, uint32_t width, uint32_t height,
                    uint8_t* nv12) {
  uint8_t* chroma = nv12 + size_t{width} * height;
  const uint32_t wide = width & ~31u;
  for (uint32_t k = 0; k < height / 2; ++k) {
    const uint8_t* top = bgra + 2 * k * stride;
    const uint8_t* bottom = top + stride;
    uint8_t* y_top = nv12 + size_t{2 * k} * width;
    uint8_t* y_bottom = y_top + width;
    uint8_t* uv = chroma + size_t{k} * width;
    for (uint32_t c = 0; c < wide; c += 32) {
      RowPair32(top + 4 * c, bottom + 4 * c, y_top + c, y_bottom + c, uv + c);
    }
    BgraToNv12RowPair(top, bottom, wide, width, y_top, y_bottom, uv);
  }
}

void Yuv420ToBgraAvx2(const Yuv420View& picture, uint32_t width, uint32_t height, uint8_t* bgra) {
  const bool interleaved = picture.chroma_step == 2;
  const __m128i pick_u = interleaved
                             ? _mm_setr_epi8(0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14)
                             : _mm_setr_epi8(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
  const __m128i pick_v =
      interleaved ? _mm_setr_epi8(1, 1, 3, 3, 5, 5, 7, 7, 9, 9, 11, 11, 13, 13, 15, 15) : pick_u;
  const size_t step = static_cast<size_t>(picture.chroma_step);
  const uint32_t wide = width & ~15u;
  for (uint32_t i = 0; i < height; ++i) {
    const uint8_t* y = picture.y + i * picture.y_stride;
    const uint8_t* u = picture.u + (i / 2) * picture.uv_stride;
    const uint8_t* v = picture.v + (i / 2) * picture.uv_stride;
    uint8_t* out = bgra + size_t{i} * width * 4;
    for (uint32_t j = 0; j < wide; j += 16) {
      const size_t at = (j / 2) * step;
      // Interleaved: one 16-byte load holds U and V of all 8 pairs; planar: 8 bytes each.
      const __m128i us = interleaved ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + at))
                                     : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + at));
      const __m128i vs =
          interleaved ? us : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + at));
      Pixels16(y + j, Widen(us, pick_u), Widen(vs, pick_v), out + 4 * j);
    }
    Yuv420ToBgraRow(y, u, v, step, wide, width, out);
  }
}

}  // namespace netplay::colour
