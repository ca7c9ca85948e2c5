// AVX2 kernels, built with AVX2 enabled for this file only and used only where the processor
// has it. Every step is an exact integer rewrite of the portable formulas.
#include <immintrin.h>

#include <algorithm>

#include "netplay/stream/colour_kernels.h"

namespace netplay::colour {
namespace {

inline __m256i Load(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Puts 32-bit results of four registers (8 pixels each, in order) into pixel order after two
// packs, which interleave the registers by 128-bit halves.
inline __m256i InOrder(__m256i packed) {
  return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// Luma of 8 pixels as 32-bit lanes. The pixel bytes, moved to signed by subtracting 128, meet
// the coefficients (unsigned bytes) in one multiply-add without saturation:
//   25(B-128) + 129(G-128) + 66(R-128) = 66R + 129G + 25B - 28160,
// so Y = ((66R + 129G + 25B + 128) >> 8) + 16 = (that + 28160 + 128 + 4096) >> 8.
inline __m256i Luma8(__m256i pixels) {
  const __m256i coefficients = _mm256_set1_epi32(0x00428119);  // B 25, G 129, R 66, A 0
  const __m256i centred = _mm256_xor_si256(pixels, _mm256_set1_epi8(static_cast<char>(0x80)));
  const __m256i sum =
      _mm256_madd_epi16(_mm256_maddubs_epi16(coefficients, centred), _mm256_set1_epi16(1));
  return _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(32384)), 8);
}

inline void StoreLuma32(const uint8_t* row, uint8_t* out) {
  const __m256i a = _mm256_packus_epi32(Luma8(Load(row)), Luma8(Load(row + 32)));
  const __m256i b = _mm256_packus_epi32(Luma8(Load(row + 64)), Luma8(Load(row + 96)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), InOrder(_mm256_packus_epi16(a, b)));
}

// The four 2 x 2 blocks under 8 columns of a row pair, averaged: 16-bit lanes B, G, R, A per
// block (blocks 0, 1 | 2, 3).
inline __m256i BlockAverages(const uint8_t* top, const uint8_t* bottom) {
  // Per pixel pair: B0 B1 G0 G1 R0 R1 A0 A1, so one multiply-add by 1 sums each channel.
  const __m256i pairs = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4,
                                         1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
  const __m256i ones = _mm256_set1_epi8(1);
  const __m256i sums =
      _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(Load(top), pairs), ones),
                       _mm256_maddubs_epi16(_mm256_shuffle_epi8(Load(bottom), pairs), ones));
  return _mm256_srli_epi16(sums, 2);
}

// U | V << 8 of 8 blocks given as B, G, R, A bytes (averages), as 32-bit lanes. The averages
// are unsigned bytes and the coefficients fit signed bytes; every pair sum stays within
// +-28,560, so the multiply-add does not saturate:
//   U = ((112B - 74G - 38R + 128) >> 8) + 128 = (112B - 74G - 38R + 32896) >> 8
//   V = ((112R - 94G - 18B + 128) >> 8) + 128 = (112R - 94G - 18B + 32896) >> 8
inline __m256i Chroma8(__m256i averages) {
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i bias = _mm256_set1_epi32(32896);
  const __m256i u_coefficients = _mm256_set1_epi32(0x00DAB670);  // 112, -74, -38, 0
  const __m256i v_coefficients = _mm256_set1_epi32(0x0070A2EE);  // -18, -94, 112, 0
  const __m256i u = _mm256_srli_epi32(
      _mm256_add_epi32(_mm256_madd_epi16(_mm256_maddubs_epi16(averages, u_coefficients), ones),
                       bias),
      8);
  const __m256i v = _mm256_srli_epi32(
      _mm256_add_epi32(_mm256_madd_epi16(_mm256_maddubs_epi16(averages, v_coefficients), ones),
                       bias),
      8);
  return _mm256_or_si256(u, _mm256_slli_epi32(v, 8));
}

// 32 columns of a row pair.
inline void RowPair32(const uint8_t* top, const uint8_t* bottom, uint8_t* y_top, uint8_t* y_bottom,
                      uint8_t* uv) {
  StoreLuma32(top, y_top);
  StoreLuma32(bottom, y_bottom);
  // Two packs give blocks 0 1 4 5 | 2 3 6 7 and 8 9 12 13 | 10 11 14 15 as 32-bit lanes.
  const __m256i first =
      _mm256_packus_epi16(BlockAverages(top, bottom), BlockAverages(top + 32, bottom + 32));
  const __m256i second = _mm256_packus_epi16(BlockAverages(top + 64, bottom + 64),
                                             BlockAverages(top + 96, bottom + 96));
  const __m256i pairs = _mm256_packus_epi32(Chroma8(first), Chroma8(second));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(uv), InOrder(pairs));
}

// Deals the eight groups of four pixels (or their chroma pairs) to the two halves in turn.
// A function, not a constant: nothing in this file may run before the processor is checked.
inline __m256i Deal() { return _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7); }

// The chroma parts of B, G and R for 16 chroma samples (32 pixels), 16-bit lanes in sample
// order. With B, G, R written as 256 * whole + rest, every rest is a non-negative sum below
// 65536 (unsigned 16-bit lanes are exact) and every whole part a small number:
//   (298Y + 516U - 70688) >> 8 = Y + (2U - 277) + ((42Y + 4U + 224) >> 8)
//   (298Y - 100U - 208V + 34784) >> 8 = Y + (135 - U - V) + ((42Y + 156U + 48V + 224) >> 8)
//   (298Y + 409V - 56992) >> 8 = Y + (V - 223) + ((42Y + 153V + 96) >> 8)
struct ChromaTerms {
  __m256i blue_rest, blue_whole;    // 4U + 224; 2U - 277
  __m256i green_rest, green_whole;  // 156U + 48V + 224; 135 - (U + V)
  __m256i red_rest, red_whole;      // 153V + 96; V - 223
};

inline ChromaTerms Terms(__m256i u, __m256i v) {
  ChromaTerms t;
  t.blue_rest = _mm256_add_epi16(_mm256_slli_epi16(u, 2), _mm256_set1_epi16(224));
  t.blue_whole = _mm256_sub_epi16(_mm256_add_epi16(u, u), _mm256_set1_epi16(277));
  t.green_rest = _mm256_add_epi16(_mm256_mullo_epi16(u, _mm256_set1_epi16(156)),
                                  _mm256_mullo_epi16(v, _mm256_set1_epi16(48)));
  t.green_rest = _mm256_add_epi16(t.green_rest, _mm256_set1_epi16(224));
  t.green_whole = _mm256_sub_epi16(_mm256_set1_epi16(135), _mm256_add_epi16(u, v));
  t.red_rest =
      _mm256_add_epi16(_mm256_mullo_epi16(v, _mm256_set1_epi16(153)), _mm256_set1_epi16(96));
  t.red_whole = _mm256_sub_epi16(v, _mm256_set1_epi16(223));
  return t;
}

// One channel of 16 pixels of one parity, before clamping: y + whole + ((42y + rest) >> 8),
// within -375 to 635, so signed 16-bit lanes hold it.
inline __m256i Channel(__m256i y, __m256i y42, __m256i rest, __m256i whole) {
  return _mm256_add_epi16(_mm256_add_epi16(y, whole),
                          _mm256_srli_epi16(_mm256_add_epi16(y42, rest), 8));
}

struct Rgb {
  __m256i blue, green, red;
};

inline Rgb Parity(__m256i y, const ChromaTerms& t) {
  const __m256i y42 = _mm256_mullo_epi16(y, _mm256_set1_epi16(42));
  return {Channel(y, y42, t.blue_rest, t.blue_whole), Channel(y, y42, t.green_rest, t.green_whole),
          Channel(y, y42, t.red_rest, t.red_whole)};
}

// 32 pixels of one row. Even and odd pixels go separately, so pixel pairs meet their shared
// chroma sample lane by lane and no widening shuffle is needed; saturating packs clamp.
inline void Pixels32(const uint8_t* y_row, const ChromaTerms& t, uint8_t* out) {
  // Groups of four pixels dealt to the halves in turn (0-3, 8-11, 16-19, 24-27 | 4-7, ...), so
  // that after the in-half zips below each register holds eight pixels in order.
  const __m256i y = _mm256_permutevar8x32_epi32(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y_row)), Deal());
  const Rgb even = Parity(_mm256_and_si256(y, _mm256_set1_epi16(0xFF)), t);
  const Rgb odd = Parity(_mm256_srli_epi16(y, 8), t);
  // Per 128-bit half (pixels 0-15 | 16-31): bytes of 8 even, then 8 odd pixels...
  const __m256i blue_green_even = _mm256_packus_epi16(even.blue, even.green);
  const __m256i blue_green_odd = _mm256_packus_epi16(odd.blue, odd.green);
  const __m256i red = _mm256_packus_epi16(even.red, odd.red);
  // ...then each channel in pixel order.
  const __m256i blue = _mm256_unpacklo_epi8(blue_green_even, blue_green_odd);
  const __m256i green = _mm256_unpackhi_epi8(blue_green_even, blue_green_odd);
  const __m256i red_zip = _mm256_shuffle_epi8(
      red, _mm256_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15, 0, 8, 1, 9, 2, 10,
                            3, 11, 4, 12, 5, 13, 6, 14, 7, 15));
  const __m256i alpha = _mm256_set1_epi8(static_cast<char>(0xFF));
  const __m256i bg_lo = _mm256_unpacklo_epi8(blue, green),
                bg_hi = _mm256_unpackhi_epi8(blue, green);
  const __m256i ra_lo = _mm256_unpacklo_epi8(red_zip, alpha);
  const __m256i ra_hi = _mm256_unpackhi_epi8(red_zip, alpha);
  auto* o = reinterpret_cast<__m256i*>(out);
  _mm256_storeu_si256(o, _mm256_unpacklo_epi16(bg_lo, ra_lo));      // pixels 0-7
  _mm256_storeu_si256(o + 1, _mm256_unpackhi_epi16(bg_lo, ra_lo));  // 8-15
  _mm256_storeu_si256(o + 2, _mm256_unpacklo_epi16(bg_hi, ra_hi));  // 16-23
  _mm256_storeu_si256(o + 3, _mm256_unpackhi_epi16(bg_hi, ra_hi));  // 24-31
}

// The 16 chroma samples of 32 pixels, as 16-bit lanes in sample order.
inline void LoadChroma(const Yuv420View& p, size_t row, uint32_t column, __m256i* u, __m256i* v) {
  const size_t at = row * p.uv_stride;
  if (p.chroma_step == 2) {
    const __m256i pairs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.u + at + column));
    const __m256i dealt = _mm256_permutevar8x32_epi32(pairs, Deal());
    *u = _mm256_and_si256(dealt, _mm256_set1_epi16(0xFF));
    *v = _mm256_srli_epi16(dealt, 8);
  } else {
    *u = _mm256_permutevar8x32_epi32(_mm256_cvtepu8_epi16(_mm_loadu_si128(
                                         reinterpret_cast<const __m128i*>(p.u + at + column / 2))),
                                     Deal());
    *v = _mm256_permutevar8x32_epi32(_mm256_cvtepu8_epi16(_mm_loadu_si128(
                                         reinterpret_cast<const __m128i*>(p.v + at + column / 2))),
                                     Deal());
  }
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
  const size_t step = static_cast<size_t>(picture.chroma_step);
  const uint32_t wide = width & ~31u;
  // Row pairs share their chroma terms; an odd last row goes alone.
  for (uint32_t i = 0; i < height; i += 2) {
    const uint32_t rows = std::min(2u, height - i);
    const uint8_t* y = picture.y + i * picture.y_stride;
    uint8_t* out = bgra + size_t{i} * width * 4;
    for (uint32_t j = 0; j < wide; j += 32) {
      __m256i u, v;
      LoadChroma(picture, i / 2, j, &u, &v);
      const ChromaTerms terms = Terms(u, v);
      Pixels32(y + j, terms, out + 4 * j);
      if (rows == 2) Pixels32(y + picture.y_stride + j, terms, out + size_t{width} * 4 + 4 * j);
    }
    const uint8_t* u = picture.u + (i / 2) * picture.uv_stride;
    const uint8_t* v = picture.v + (i / 2) * picture.uv_stride;
    for (uint32_t r = 0; r < rows; ++r) {
      Yuv420ToBgraRow(y + r * picture.y_stride, u, v, step, wide, width,
                      out + size_t{r} * width * 4);
    }
  }
}

}  // namespace netplay::colour
