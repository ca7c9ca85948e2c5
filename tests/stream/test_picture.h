// BGRA test pictures: a colour gradient with a bright square that moves each step, and a
// picture of coloured bands whose places and colours must survive scaling and coding.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace netplay::testing {

inline std::vector<uint8_t> MovingPicture(uint32_t width, uint32_t height, size_t stride,
                                          uint32_t step) {
  std::vector<uint8_t> pixels(stride * height, 0);
  const uint32_t square = height / 4;
  const uint32_t left = (step * 8) % (width > square ? width - square : 1);
  const uint32_t top = (step * 4) % (height > square ? height - square : 1);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = pixels.data() + y * stride;
    for (uint32_t x = 0; x < width; ++x) {
      const bool inside = x >= left && x < left + square && y >= top && y < top + square;
      row[4 * x] = inside ? 240 : static_cast<uint8_t>(x * 255 / width);
      row[4 * x + 1] = inside ? 230 : static_cast<uint8_t>(y * 255 / height);
      row[4 * x + 2] = inside ? 40 : static_cast<uint8_t>((x + y + step) & 0xFF);
      row[4 * x + 3] = 255;
    }
  }
  return pixels;
}

// Two rows of four bands, each in its own colour (B, G, R).
constexpr uint32_t kBandColumns = 4, kBandRows = 2;
constexpr std::array<std::array<uint8_t, 3>, kBandColumns * kBandRows> kBandColours{{
    {20, 20, 230},
    {30, 220, 30},
    {220, 40, 40},
    {235, 235, 235},
    {16, 16, 16},
    {30, 220, 220},
    {220, 220, 30},
    {200, 40, 200},
}};

inline size_t BandOf(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  return size_t{y * kBandRows / height} * kBandColumns + x * kBandColumns / width;
}

inline std::vector<uint8_t> BandPicture(uint32_t width, uint32_t height, size_t stride) {
  std::vector<uint8_t> pixels(stride * height, 0);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const auto& colour = kBandColours[BandOf(x, y, width, height)];
      uint8_t* p = pixels.data() + y * stride + 4 * x;
      p[0] = colour[0];
      p[1] = colour[1];
      p[2] = colour[2];
      p[3] = 255;
    }
  }
  return pixels;
}

// Every band of a decoded BandPicture has its colour close to its borders (a few pixels in),
// so a band that moved, shrank or changed colour on the way fails.
inline void ExpectBands(const std::vector<uint8_t>& bgra, uint32_t width, uint32_t height) {
  constexpr uint32_t kInside = 6;
  constexpr int kTolerance = 24;
  for (uint32_t row = 0; row < kBandRows; ++row) {
    for (uint32_t column = 0; column < kBandColumns; ++column) {
      const uint32_t left = column * width / kBandColumns,
                     right = (column + 1) * width / kBandColumns;
      const uint32_t top = row * height / kBandRows, bottom = (row + 1) * height / kBandRows;
      const auto& want = kBandColours[size_t{row} * kBandColumns + column];
      for (uint32_t x : {left + kInside, (left + right) / 2, right - 1 - kInside}) {
        for (uint32_t y : {top + kInside, (top + bottom) / 2, bottom - 1 - kInside}) {
          const uint8_t* p = bgra.data() + (size_t{y} * width + x) * 4;
          for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(p[c], want[c], kTolerance)
                << "band " << row << "," << column << " at " << x << "," << y << " channel " << c;
          }
        }
      }
    }
  }
}

}  // namespace netplay::testing
