// The test host's moving picture: four bands of 320 columns, one per seat.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace remote {

constexpr uint32_t kTestPictureWidth = 1280;
constexpr uint32_t kTestPictureHeight = 720;
constexpr uint32_t kTestPictureStride = kTestPictureWidth * 4;

struct TestPictureInput {
  uint32_t frame = 0;                 // n, counted up before each picture
  uint32_t scroll = 0;                // s, the horizontal scroll
  std::array<uint16_t, 4> buttons{};  // each seat's held buttons
  std::array<bool, 4> present{};
};

// BGRA, kTestPictureStride bytes per row. A seat holding any button is solid green; otherwise
// its band is bright (present) or dark, with stripes that move with frame and scroll.
void DrawTestPicture(const TestPictureInput& input, std::vector<uint8_t>* pixels);

}  // namespace remote
