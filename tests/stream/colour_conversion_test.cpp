/*
 * Checks conversions between BGRA pixels and 4:2:0 YUV by running each implementation beside a
 * plain scalar version and demanding identical bytes. Kernels() gathers the portable pair, the
 * public entry points and, where the CPU allows, the AVX2 pair, and every test loops over that
 * list. Fixed colours with known results tie the conversions to numbers that do not depend on the
 * reference; random pictures then vary size, stride and chroma layout, and the last test walks all
 * the decoding inputs. A changed coefficient or rounding must therefore reach the reference and
 * the kernels together.
 */
#include "netplay/stream/colour_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "netplay/stream/colour_kernels.h"
#include "platform/cpu.h"

namespace netplay {
namespace {

// The formulas written out pixel by pixel, the yardstick for every kernel.
void ReferenceBgraToNv12(const uint8_t* bgra, size_t stride, uint32_t w, uint32_t h, uint8_t* out) {
  auto at = [&](uint32_t r, uint32_t c, int channel) { return bgra[r * stride + 4 * c + channel]; };
  for (uint32_t r = 0; r < h; ++r) {
    for (uint32_t c = 0; c < w; ++c) {
      // With 255 in all three channels the sum is 56100, plus 128 makes 56228, which shifts to 219
      // and ends as 235. That is the largest result, so the cast drops nothing.
      out[r * w + c] = static_cast<uint8_t>(
          ((66 * at(r, c, 2) + 129 * at(r, c, 1) + 25 * at(r, c, 0) + 128) >> 8) + 16);
    }
  }
  // Width and height must be even: an odd last row or column would get no chroma of its own.
  for (uint32_t k = 0; k < h / 2; ++k) {
    for (uint32_t j = 0; j < w / 2; ++j) {
      int avg[3];
      for (int ch = 0; ch < 3; ++ch) {
        // The mean is cut, not rounded: 1, 2, 2, 2 sum to 7 and give 1. A kernel that rounds its
        // averages would fail the comparison.
        avg[ch] = (at(2 * k, 2 * j, ch) + at(2 * k, 2 * j + 1, ch) + at(2 * k + 1, 2 * j, ch) +
                   at(2 * k + 1, 2 * j + 1, ch)) >>
                  2;
      }
      const int b = avg[0], g = avg[1], r = avg[2];
      // The sum can be negative and the shift then rounds down: pure red gives -9690 + 128 =
      // -9562, which shifts to -38 and ends as 90. Division would round towards zero and give 91.
      out[w * h + k * w + 2 * j] =
          static_cast<uint8_t>(((-38 * r + -74 * g + 112 * b + 128) >> 8) + 128);
      out[w * h + k * w + 2 * j + 1] =
          static_cast<uint8_t>(((112 * r + -94 * g + -18 * b + 128) >> 8) + 128);
    }
  }
}

void ReferenceYuvToBgra(const Yuv420View& p, uint32_t w, uint32_t h, uint8_t* out) {
  auto clamp = [](int x) { return static_cast<uint8_t>(x < 0 ? 0 : x > 255 ? 255 : x); };
  for (uint32_t i = 0; i < h; ++i) {
    for (uint32_t j = 0; j < w; ++j) {
      const int y = p.y[i * p.y_stride + j];
      // Halving rounds down, so odd sizes work as long as the planes hold (w + 1) / 2 samples a
      // row: at width 15 the last pixel, 14, reads sample 7.
      const int u = p.u[(i / 2) * p.uv_stride + (j / 2) * p.chroma_step];
      const int v = p.v[(i / 2) * p.uv_stride + (j / 2) * p.chroma_step];
      const int a = 298 * y;
      uint8_t* px = out + (size_t{i} * w + j) * 4;
      // Each constant folds the offsets and the rounding into one number, here -298 * 16 - 516 *
      // 128 + 128 = -70688. Clamping is needed because y = u = 255 comes to 534.
      px[0] = clamp((a + 516 * u - 70688) >> 8);
      px[1] = clamp((a - 100 * u - 208 * v + 34784) >> 8);
      px[2] = clamp((a + 409 * v - 56992) >> 8);
      px[3] = 255;
    }
  }
}

using ToNv12 = void (*)(const uint8_t*, size_t, uint32_t, uint32_t, uint8_t*);
using ToBgra = void (*)(const Yuv420View&, uint32_t, uint32_t, uint8_t*);

struct Kernel {
  const char* name;
  ToNv12 to_nv12;
  ToBgra to_bgra;
};

std::vector<Kernel> Kernels() {
  std::vector<Kernel> all = {{"portable", colour::BgraToNv12Portable, colour::Yuv420ToBgraPortable},
                             {"chosen", BgraToNv12, Yuv420ToBgra}};
  // Calling the AVX2 pair on a CPU without those instructions would crash the test program, so it
  // joins the list only after this check.
  if (platform::CpuHasAvx2()) {
    all.push_back({"avx2", colour::BgraToNv12Avx2, colour::Yuv420ToBgraAvx2});
  }
  return all;
}

// Converts a 2 x 2 picture of a single colour, giving four Y bytes, then U, then V.
std::vector<uint8_t> Nv12Of(uint8_t b, uint8_t g, uint8_t r, ToNv12 convert) {
  std::vector<uint8_t> bgra;
  for (int i = 0; i < 4; ++i) bgra.insert(bgra.end(), {b, g, r, 0});
  std::vector<uint8_t> out(6);
  convert(bgra.data(), 8, 2, 2, out.data());
  return out;
}

TEST(ColourConversion, WorkedExamples) {
  for (const Kernel& k : Kernels()) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(Nv12Of(255, 255, 255, k.to_nv12),
              (std::vector<uint8_t>{235, 235, 235, 235, 128, 128}));
    EXPECT_EQ(Nv12Of(0, 0, 0, k.to_nv12), (std::vector<uint8_t>{16, 16, 16, 16, 128, 128}));
    EXPECT_EQ(Nv12Of(0, 0, 255, k.to_nv12), (std::vector<uint8_t>{82, 82, 82, 82, 90, 240}));
    // Neutral chroma must give pure greys: for y = 16 blue is (4768 + 66048 - 70688) >> 8 = 0, and
    // for y = 235 it is 65390 >> 8 = 255.
    for (auto [y, bgr] : {std::pair<uint8_t, uint8_t>{16, 0}, {235, 255}}) {
      const uint8_t luma[4] = {y, y, y, y}, chroma[2] = {128, 128};
      Yuv420View view{luma, chroma, chroma + 1, 2, 2, 2};
      uint8_t out[16];
      k.to_bgra(view, 2, 2, out);
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::vector<uint8_t>(out + 4 * i, out + 4 * i + 4),
                  (std::vector<uint8_t>{bgr, bgr, bgr, 255}));
      }
    }
  }
}

// Random pictures, sizes around the vector widths, strides with padding.
TEST(ColourConversion, EveryKernelMatchesTheFormulasByteForByte) {
  // The fixed seed makes a failure repeat with the same bytes.
  std::mt19937 random(1234);
  auto bytes = [&](size_t n) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(random());
    return v;
  };
  const uint32_t widths[] = {2, 14, 16, 30, 32, 34, 62, 64, 66, 98, 1280};
  const uint32_t heights[] = {2, 4, 6, 20};
  for (const Kernel& k : Kernels()) {
    for (uint32_t w : widths) {
      for (uint32_t h : heights) {
        SCOPED_TRACE(std::string(k.name) + " " + std::to_string(w) + "x" + std::to_string(h));
        const size_t stride = w * 4 + (w % 3) * 4 + 1;  // odd byte strides included
        const auto bgra = bytes(stride * h);
        // The 0xCC fill makes output that a kernel leaves unwritten very likely to differ from the
        // reference.
        std::vector<uint8_t> want(w * h * 3 / 2), got(want.size(), 0xCC);
        ReferenceBgraToNv12(bgra.data(), stride, w, h, want.data());
        k.to_nv12(bgra.data(), stride, w, h, got.data());
        ASSERT_EQ(got, want);
      }
    }
    // Odd output sizes happen when a decoded picture is cut to a smaller limit.
    for (uint32_t w : {1u, 15u, 17u, 33u, 47u, 1279u}) {
      for (uint32_t h : {1u, 3u, 7u}) {
        for (int step : {1, 2}) {
          SCOPED_TRACE(std::string(k.name) + " " + std::to_string(w) + "x" + std::to_string(h) +
                       " step " + std::to_string(step));
          const size_t y_stride = w + 7, uv_stride = (w + 1) / 2 * 2 + 5;
          const auto luma = bytes(y_stride * h);
          // Room for two planes of (h + 1) / 2 rows each. With step 2, U and V alternate from the
          // start; with step 1, V begins at the middle, which lies past the last U row.
          const auto chroma = bytes(uv_stride * ((h + 1) / 2) * 2 + 16);
          Yuv420View view{luma.data(),
                          chroma.data(),
                          step == 2 ? chroma.data() + 1 : chroma.data() + chroma.size() / 2,
                          y_stride,
                          uv_stride,
                          step};
          std::vector<uint8_t> want(size_t{w} * h * 4), got(want.size(), 0xCC);
          ReferenceYuvToBgra(view, w, h, want.data());
          k.to_bgra(view, w, h, got.data());
          ASSERT_EQ(got, want);
        }
      }
    }
  }
}

// Every Y with every U and V: the whole input space of the decoding formulas.
TEST(ColourConversion, DecodingIsExactForEveryInput) {
  const uint32_t w = 256;
  std::vector<uint8_t> luma(w * 2);
  // Two equal rows, since one chroma row serves both; each pass thus tries all 256 luma values
  // against one U and V pair.
  for (uint32_t j = 0; j < w; ++j) luma[j] = luma[w + j] = static_cast<uint8_t>(j);
  std::vector<uint8_t> want(w * 2 * 4), got(want.size());
  for (const Kernel& k : Kernels()) {
    for (int u = 0; u < 256; ++u) {
      for (int v = 0; v < 256; ++v) {
        const std::vector<uint8_t> uplane(w / 2, static_cast<uint8_t>(u));
        const std::vector<uint8_t> vplane(w / 2, static_cast<uint8_t>(v));
        Yuv420View view{luma.data(), uplane.data(), vplane.data(), w, w / 2, 1};
        ReferenceYuvToBgra(view, w, 2, want.data());
        k.to_bgra(view, w, 2, got.data());
        ASSERT_EQ(got, want) << k.name << " u " << u << " v " << v;
      }
    }
  }
}

}  // namespace
}  // namespace netplay
