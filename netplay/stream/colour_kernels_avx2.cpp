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

// The sums of neighbouring 16-bit lanes of two registers, in 16-bit lanes: a0+a1 ... a6+a7,
// b0+b1 ... b6+b7 per 128-bit half, like a horizontal add. Each sum must fit a signed 16-bit
// lane. A multiply-add and a pack: fewer shuffles than the horizontal add, which is what
// limits these kernels.
inline __m256i PairSums(__m256i a, __m256i b) {
  const __m256i ones = _mm256_set1_epi16(1);
  return _mm256_packs_epi32(_mm256_madd_epi16(a, ones), _mm256_madd_epi16(b, ones));
}

// Luma of 16 pixels (two registers of 8) as 16-bit lanes, in the order PairSums leaves them:
// 0-3, 8-11 | 4-7, 12-15. The pixel bytes, moved to signed by subtracting 128, meet
// the coefficients (unsigned bytes) in one multiply-add without saturation:
//   25(B-128) + 129(G-128) + 66(R-128) = 66R + 129G + 25B - 28160, within +-28,165,
// so Y = ((66R + 129G + 25B + 128) >> 8) + 16 = (that + 28160 + 128 + 4096) >> 8, where the
// sum plus 32384 lies between 4,224 and 60,324: unsigned 16-bit lanes hold it exactly.
inline __m256i Luma16(__m256i first, __m256i second) {
  const __m256i coefficients = _mm256_set1_epi32(0x00428119);  // B 25, G 129, R 66, A 0
  const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i sums = PairSums(_mm256_maddubs_epi16(coefficients, _mm256_xor_si256(first, flip)),
                                _mm256_maddubs_epi16(coefficients, _mm256_xor_si256(second, flip)));
  return _mm256_srli_epi16(_mm256_add_epi16(sums, _mm256_set1_epi16(32384)), 8);
}

// Puts groups of four bytes (or two 16-bit lanes) into order after PairSums and a pack, which
// leave the groups 0 2 4 6 | 1 3 5 7.
inline __m256i InOrder(__m256i packed) {
  return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

inline void StoreLuma32(const uint8_t* row, uint8_t* out) {
  const __m256i packed = _mm256_packus_epi16(Luma16(Load(row), Load(row + 32)),
                                             Luma16(Load(row + 64), Load(row + 96)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), InOrder(packed));
}

// The four 2 x 2 blocks under 8 columns of a row pair, averaged: 16-bit lanes B, G, R, B per
// block (blocks 0, 1 | 2, 3); blue twice, so that each pair of lanes meets the channels its
// chroma sum needs (ChromaPairs).
inline __m256i BlockAverages(const uint8_t* top, const uint8_t* bottom) {
  // Per pixel pair: B0 B1 G0 G1 R0 R1 B0 B1, so one multiply-add by 1 sums each channel.
  const __m256i pairs = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 0, 4, 8, 12, 9, 13, 10, 14, 8, 12, 0, 4,
                                         1, 5, 2, 6, 0, 4, 8, 12, 9, 13, 10, 14, 8, 12);
  const __m256i ones = _mm256_set1_epi8(1);
  const __m256i sums =
      _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(Load(top), pairs), ones),
                       _mm256_maddubs_epi16(_mm256_shuffle_epi8(Load(bottom), pairs), ones));
  return _mm256_srli_epi16(sums, 2);
}

// U and V of 8 blocks given as B, G, R, B bytes (averages), as 16-bit lanes U, V. The averages
// are unsigned bytes and the coefficients fit signed bytes. One multiply-add gives 112B - 74G
// and 112R - 18B, a second -94G and -38R, which swapped and added make the sums; each term and
// sum stays within +-28,560, and with the bias of 32896 (rounding and the offset of 128) within
// 4,336 to 61,456, so unsigned 16-bit lanes hold it exactly:
//   U = ((112B - 74G - 38R + 128) >> 8) + 128 = (112B - 74G - 38R + 32896) >> 8
//   V = ((112R - 94G - 18B + 128) >> 8) + 128 = (112R - 94G - 18B + 32896) >> 8
inline __m256i ChromaPairs(__m256i blocks) {
  const __m256i most =
      _mm256_maddubs_epi16(blocks, _mm256_set1_epi32(static_cast<int>(0xEE70B670)));
  const __m256i rest = _mm256_maddubs_epi16(blocks, _mm256_set1_epi32(0x00DAA200));
  const __m256i swap = _mm256_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13, 2, 3,
                                        0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
  const __m256i sums = _mm256_add_epi16(most, _mm256_shuffle_epi8(rest, swap));
  return _mm256_srli_epi16(_mm256_add_epi16(sums, _mm256_set1_epi16(static_cast<short>(32896))), 8);
}

// 32 columns of a row pair.
inline void RowPair32(const uint8_t* top, const uint8_t* bottom, uint8_t* y_top, uint8_t* y_bottom,
                      uint8_t* uv) {
  StoreLuma32(top, y_top);
  StoreLuma32(bottom, y_bottom);
  // Two packs give blocks 0 1 4 5 | 2 3 6 7 and 8 9 12 13 | 10 11 14 15 as 32-bit lanes; the
  // pack of their U, V pairs leaves the 16 blocks in pairs 0 2 4 6 | 1 3 5 7.
  const __m256i first =
      _mm256_packus_epi16(BlockAverages(top, bottom), BlockAverages(top + 32, bottom + 32));
  const __m256i second = _mm256_packus_epi16(BlockAverages(top + 64, bottom + 64),
                                             BlockAverages(top + 96, bottom + 96));
  const __m256i pairs = _mm256_packus_epi16(ChromaPairs(first), ChromaPairs(second));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(uv), InOrder(pairs));
}

// Deals the eight groups of four pixels (or their chroma pairs) to the two halves in turn.
// A function, not a constant: nothing in this file may run before the processor is checked.
inline __m256i Deal() { return _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7); }

// Whether 298Y + C is even or odd, (298Y + C) >> 8 = (149Y + D) >> 7 with D = C >> 1. Written
// as D = 128 * whole + rest with a small non-negative rest, that is
// whole + ((149Y + rest) >> 7), and 149Y + rest stays below 65536 (unsigned 16-bit lanes are
// exact):
//   blue:  D = 258U - 35344               = 128(2U - 277) + (2U + 112)
//   green: D = 17392 - 50U - 104V         = 128(135 - U - V) + (78U + 24V + 112)
//   red:   D = 204V + (V >> 1) - 28496    = 128(V - 223) + (76V + (V >> 1) + 48)
struct ChromaTerms {
  __m256i blue_rest, blue_whole, green_rest, green_whole, red_rest, red_whole;
};

// From 16 chroma samples as 16-bit lanes U | V << 8. The byte multiply-adds take U and V as
// unsigned and the coefficients as signed bytes; no sum comes near saturation.
inline ChromaTerms Terms(__m256i uv) {
  auto times = [uv](int u, int v) {
    return _mm256_maddubs_epi16(uv, _mm256_set1_epi16(v << 8 | u));
  };
  auto plus = [](__m256i x, int c) { return _mm256_add_epi16(x, _mm256_set1_epi16(c)); };
  const __m256i two_u = times(2, 0);
  const __m256i v = _mm256_srli_epi16(uv, 8);
  ChromaTerms t;
  t.blue_rest = plus(two_u, 112);
  t.blue_whole = plus(two_u, -277);
  t.green_rest = plus(times(78, 24), 112);
  t.green_whole = _mm256_sub_epi16(_mm256_set1_epi16(135), times(1, 1));
  t.red_rest = plus(_mm256_add_epi16(times(0, 76), _mm256_srli_epi16(uv, 9)), 48);
  t.red_whole = plus(v, -223);
  return t;
}

// One channel of 16 pixels of one parity, before clamping; within -277 to 534, so signed
// 16-bit lanes hold it.
inline __m256i Channel(__m256i y149, __m256i rest, __m256i whole) {
  return _mm256_add_epi16(whole, _mm256_srli_epi16(_mm256_add_epi16(y149, rest), 7));
}

struct Rgb {
  __m256i blue, green, red;
};

inline Rgb Parity(__m256i y149, const ChromaTerms& t) {
  return {Channel(y149, t.blue_rest, t.blue_whole), Channel(y149, t.green_rest, t.green_whole),
          Channel(y149, t.red_rest, t.red_whole)};
}

// 32 pixels of one row. Even and odd pixels go separately, so pixel pairs meet their shared
// chroma sample lane by lane and no widening shuffle is needed; saturating packs clamp.
inline void Pixels32(const uint8_t* y_row, const ChromaTerms& t, uint8_t* out) {
  // Groups of four pixels dealt to the halves in turn (0-3, 8-11, 16-19, 24-27 | 4-7, ...), so
  // that after the in-half zips below each register holds eight pixels in order.
  const __m256i y = _mm256_permutevar8x32_epi32(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y_row)), Deal());
  // 149Y as the high half of (256Y) * (149 * 256).
  const __m256i factor = _mm256_set1_epi16(static_cast<short>(149 << 8));
  const Rgb even = Parity(_mm256_mulhi_epu16(_mm256_slli_epi16(y, 8), factor), t);
  const Rgb odd =
      Parity(_mm256_mulhi_epu16(_mm256_and_si256(y, _mm256_set1_epi16(static_cast<short>(0xFF00))),
                                factor),
             t);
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

// The 16 chroma samples under 32 pixels starting at column, as 16-bit lanes U | V << 8, dealt
// like the pixels.
struct Interleaved {
  static __m256i Load(const uint8_t* u, const uint8_t*, size_t column) {
    return _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + column)), Deal());
  }
};

struct Planar {
  static __m256i Load(const uint8_t* u, const uint8_t* v, size_t column) {
    // Each half picks its samples (0, 1, 4, 5, 8, 9, 12, 13 | 2, 3, 6, 7, ...) from a copy of
    // all sixteen.
    const __m256i low =
        _mm256_setr_epi8(0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1, 2, -1, 3, -1, 6,
                         -1, 7, -1, 10, -1, 11, -1, 14, -1, 15, -1);
    const __m256i high =
        _mm256_setr_epi8(-1, 0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1, 2, -1, 3, -1,
                         6, -1, 7, -1, 10, -1, 11, -1, 14, -1, 15);
    auto all = [column](const uint8_t* p) {
      return _mm256_broadcastsi128_si256(
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + column / 2)));
    };
    return _mm256_or_si256(_mm256_shuffle_epi8(all(u), low), _mm256_shuffle_epi8(all(v), high));
  }
};

// Blocks of 32 columns, at even columns since pixel pairs share chroma. On long rows, after a
// first block at column 0 the blocks start where the stores are 32-byte aligned, if an even
// column gives that: one block more per row pair, repaid by stores that never split a cache line
// once the picture outgrows the caches. The last block ends at the last even column,
// overlapping its neighbour where it must.
struct Blocks {
  size_t aligned_start, last;
};

inline Blocks BlocksFor(const uint8_t* out, uint32_t width) {
  constexpr uint32_t kAlignFrom = 1024;
  const size_t misaligned = reinterpret_cast<uintptr_t>(out) % 32;
  const size_t skip = width >= kAlignFrom && misaligned % 8 == 0 ? (32 - misaligned) % 32 / 4 : 0;
  return {skip, (width - 32) & ~size_t{1}};
}

// Whole picture; the pixels of row pairs share their chroma terms and an odd last row goes
// alone. Plane pointers and strides are copied so the stores cannot make the compiler read
// them again.
template <typename Chroma>
void ToBgra(const Yuv420View& picture, uint32_t width, uint32_t height, uint8_t* bgra) {
  const uint8_t* const y_plane = picture.y;
  const uint8_t* const u_plane = picture.u;
  const uint8_t* const v_plane = picture.v;
  const size_t y_stride = picture.y_stride, uv_stride = picture.uv_stride;
  const size_t step = static_cast<size_t>(picture.chroma_step);
  const size_t out_stride = size_t{width} * 4;
  for (uint32_t i = 0; i < height; i += 2) {
    const uint32_t rows = std::min(2u, height - i);
    const uint8_t* y = y_plane + i * y_stride;
    const uint8_t* u = u_plane + (i / 2) * uv_stride;
    const uint8_t* v = v_plane + (i / 2) * uv_stride;
    uint8_t* out = bgra + i * out_stride;
    size_t done = 0;
    if (width >= 32) {
      const Blocks blocks = BlocksFor(out, width);
      const uint8_t* const y_next = rows == 2 ? y + y_stride : y;
      uint8_t* const out_next = rows == 2 ? out + out_stride : out;
      auto block = [&](size_t j) {
        const ChromaTerms terms = Terms(Chroma::Load(u, v, j));
        Pixels32(y + j, terms, out + 4 * j);
        Pixels32(y_next + j, terms, out_next + 4 * j);
      };
      if (blocks.aligned_start != 0) block(0);
      for (size_t j = blocks.aligned_start; j < blocks.last; j += 32) block(j);
      block(blocks.last);
      done = blocks.last + 32;
    }
    for (uint32_t r = 0; r < rows; ++r) {
      Yuv420ToBgraRow(y + r * y_stride, u, v, step, static_cast<uint32_t>(done), width,
                      out + r * out_stride);
    }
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
  if (picture.chroma_step == 2) {
    ToBgra<Interleaved>(picture, width, height, bgra);
  } else {
    ToBgra<Planar>(picture, width, height, bgra);
  }
}

}  // namespace netplay::colour
