// The probe's stamps must read back after H.264 and after the host scales a large picture down,
// and ages must come out right across the stamp's wrap.
#include <gtest/gtest.h>

#include "netplay/stream/video_decoder.h"
#include "netplay/stream/video_encoder.h"
#include "tools/netcheck/probe/probe_signal.h"

namespace netcheck {
namespace {

// Every step-th pixel of every step-th row: a picture scaled down as crudely as can be.
netplay::Frame Shrink(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t step) {
  netplay::Frame f;
  f.width = width / step;
  f.height = height / step;
  for (uint32_t y = 0; y < f.height; ++y) {
    for (uint32_t x = 0; x < f.width; ++x) {
      const uint8_t* p = pixels + (size_t{y * step} * width + x * step) * 4;
      f.pixels.insert(f.pixels.end(), p, p + 4);
    }
  }
  return f;
}

TEST(ProbeSignal, StampReadsBackAtEverySizeTheHostMaySend) {
  struct Case {
    uint32_t width, height, step;
  };
  for (const Case c : {Case{1280, 720, 1}, Case{2560, 1440, 2}, Case{3840, 2160, 3}}) {
    StampedCanvas canvas(c.width, c.height);
    const int64_t now = 123456789012345;
    const uint8_t* pixels = canvas.Step(now);
    for (int i = 0; i < 3; ++i) pixels = canvas.Step(now);  // the square moved on
    EXPECT_EQ(ReadStamp(Shrink(pixels, c.width, c.height, c.step)), StampOf(now)) << c.width;
  }
}

TEST(ProbeSignal, StampSurvivesTheCodec) {
  auto encoder = netplay::CreateEncoder(1280, 720, 30, 300000);  // a starved rate on purpose
  auto decoder = netplay::CreateDecoder();
  ASSERT_TRUE(encoder && decoder);
  StampedCanvas canvas(1280, 720);
  std::vector<uint8_t> bytes;
  netplay::Frame frame;
  for (int64_t i = 0; i < 10; ++i) {
    const int64_t now = 5000000000 + i * 33333333;
    bool keyframe = false;
    ASSERT_TRUE(encoder->Encode(canvas.Step(now), 1280 * 4, false, &bytes, &keyframe));
    ASSERT_TRUE(decoder->Decode(bytes.data(), bytes.size(), 1280, 720, &frame));
    EXPECT_EQ(ReadStamp(frame), StampOf(now)) << "picture " << i;
  }
}

TEST(ProbeSignal, AgesAcrossTheWrapAndTooSmallPictures) {
  const int64_t wrap_ns = (int64_t{kStampMask} + 1) * kStampUnitNs;
  const int64_t made = wrap_ns - 3 * kStampUnitNs;
  EXPECT_EQ(StampAge(StampOf(made), made + 50 * kStampUnitNs), 50 * kStampUnitNs);
  EXPECT_EQ(StampAge(StampOf(made), made), 0);
  netplay::Frame tiny;
  tiny.width = 32;
  tiny.height = 2;
  tiny.pixels.resize(32 * 2 * 4);
  EXPECT_FALSE(ReadStamp(tiny));
}

}  // namespace
}  // namespace netcheck
