// The test host's picture and tone against their formulas.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "remote/test_picture.h"
#include "remote/test_tone.h"

namespace remote {
namespace {

struct Bgra {
  int b, g, r, a;
};

Bgra PixelAt(const std::vector<uint8_t>& pixels, uint32_t x, uint32_t y) {
  const uint8_t* p = pixels.data() + y * kTestPictureStride + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(TestPicture, BandsFollowSeatsAndButtons) {
  TestPictureInput in;
  in.frame = 1;
  in.scroll = 4;
  in.present = {true, false, true, false};
  in.buttons = {0, 0, 0, 0x0020};
  std::vector<uint8_t> pixels;
  DrawTestPicture(in, &pixels);
  ASSERT_EQ(pixels.size(), 1280u * 720u * 4u);

  struct Expect {
    uint32_t x, y;
    Bgra colour;
  };
  const Expect expects[] = {
      // Seat 0 present: base 90, R = 90 + (y + 2) mod 64, B = 90 + (x + 4) mod 64.
      {0, 0, {94, 90, 92, 255}},
      {60, 62, {90, 90, 90, 255}},
      {319, 719, {90 + 323 % 64, 90, 90 + 721 % 64, 255}},
      // Seat 1 absent: base 20.
      {320, 0, {20 + 324 % 64, 20, 22, 255}},
      // Seat 2 present again.
      {640, 10, {90 + 644 % 64, 90, 102, 255}},
      // Seat 3 holds Back: solid green, whatever the stripes.
      {960, 0, {40, 220, 40, 255}},
      {1279, 719, {40, 220, 40, 255}},
  };
  for (const Expect& e : expects) {
    SCOPED_TRACE(testing::Message() << e.x << "," << e.y);
    const Bgra got = PixelAt(pixels, e.x, e.y);
    EXPECT_EQ(got.b, e.colour.b);
    EXPECT_EQ(got.g, e.colour.g);
    EXPECT_EQ(got.r, e.colour.r);
    EXPECT_EQ(got.a, e.colour.a);
  }
}

TEST(TestPicture, StripesMoveWithFrameAndScroll) {
  TestPictureInput in;
  in.present = {true, false, false, false};
  std::vector<uint8_t> pixels;
  // 2n is taken modulo 256 before it is added: n = 128 moves the rows like n = 0.
  for (uint32_t n : {0u, 5u, 128u, 133u, 4000000000u}) {
    in.frame = n;
    in.scroll = n * 4 + 8;
    DrawTestPicture(in, &pixels);
    SCOPED_TRACE(n);
    for (uint32_t y : {0u, 7u, 500u}) {
      const Bgra got = PixelAt(pixels, 100, y);
      EXPECT_EQ(got.r, static_cast<int>(90 + (y + (2 * n) % 256) % 64));
      EXPECT_EQ(got.b, static_cast<int>(90 + (100 + in.scroll) % 64));
    }
  }
  // The scroll wraps like the unsigned counter it is.
  in.frame = 0;
  in.scroll = 0xFFFFFFFCu;
  DrawTestPicture(in, &pixels);
  EXPECT_EQ(PixelAt(pixels, 4, 0).b, 90);
}

TEST(TestTone, SamplesFollowTheFormula) {
  EXPECT_EQ(std::bit_cast<uint64_t>(kTonePhaseStep), 0x3FAD7D348BD51CFDull);
  TestTone tone;
  std::vector<int16_t> samples(1600);
  tone.Fill(true, samples.data(), 800);
  double phase = 0;
  for (int i = 0; i < 800; ++i) {
    const auto want = static_cast<int16_t>(std::trunc(std::sin(phase) * 6000.0));
    ASSERT_EQ(samples[2 * i], want) << i;
    ASSERT_EQ(samples[2 * i + 1], want) << i;
    phase += kTonePhaseStep;
  }
  EXPECT_EQ(tone.phase(), phase);
  EXPECT_EQ(samples[0], 0);
  EXPECT_EQ(samples[2 * 27], 5999);  // near the first peak, truncated

  // Silence still advances the phase one addition per frame.
  tone.Fill(false, samples.data(), 800);
  for (int i = 0; i < 800; ++i) phase += kTonePhaseStep;
  EXPECT_EQ(tone.phase(), phase);
  for (int16_t s : samples) ASSERT_EQ(s, 0);

  // And the tone resumes from there.
  tone.Fill(true, samples.data(), 1);
  EXPECT_EQ(samples[0], static_cast<int16_t>(std::sin(phase) * 6000.0));
}

}  // namespace
}  // namespace remote
