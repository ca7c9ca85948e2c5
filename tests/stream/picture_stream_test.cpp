// Which picture stream each client watches, and keyframes asked for by one client.
#include "netplay/stream/picture_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "netplay/stream/colour_conversion.h"
#include "tests/stream/test_picture.h"

namespace netplay {
namespace {

constexpr uint32_t M = 1000000;

TEST(PlanPictureStreams, SlowClientsGetASecondStreamWithHysteresis) {
  struct Case {
    const char* name;
    std::vector<uint32_t> rates;
    std::vector<int> before, after;
    std::array<uint32_t, kPictureStreamCount> stream_rates;
  } cases[] = {
      {"no clients", {}, {}, {}, {kStreamBitRate, kStreamBitRate}},
      {"one slow client alone keeps the first stream", {1 * M}, {0}, {0}, {1 * M, kStreamBitRate}},
      {"a lone client comes back to the first stream", {1 * M}, {1}, {0}, {1 * M, kStreamBitRate}},
      {"similar links share the slowest rate",
       {39 * M / 10, 4 * M, 35 * M / 10},
       {0, 0, 0},
       {0, 0, 0},
       {35 * M / 10, kStreamBitRate}},
      {"one slow client among fast ones",
       {4 * M, 4 * M, 1 * M},
       {0, 0, 0},
       {0, 0, 1},
       {4 * M, 1 * M}},
      {"between the thresholds nobody moves",
       {4 * M, 25 * M / 10, 25 * M / 10},
       {0, 0, 1},
       {0, 0, 1},
       {25 * M / 10, 25 * M / 10}},
      {"well above half of the fastest comes back",
       {4 * M, 3 * M},
       {0, 1},
       {0, 0},
       {3 * M, kStreamBitRate}},
      {"equally slow clients stay together",
       {1 * M, 1 * M},
       {0, 0},
       {0, 0},
       {1 * M, kStreamBitRate}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> streams = c.before;
    EXPECT_EQ(PlanPictureStreams(c.rates, &streams), c.stream_rates);
    EXPECT_EQ(streams, c.after);
  }
}

// Wishes for keyframes, spaced at most one a second unless urgent, on a fake clock.
TEST(PictureStream, WishedForKeyframesAreSpacedUnlessUrgent) {
  constexpr uint32_t kW = 64, kH = 48;
  struct Step {
    int64_t at_ms;
    char wish;  // '-' none, 'w' a wish, 'u' an urgent one
    bool keyframe;
  } steps[] = {
      {0, '-', true},                         // a new encoder starts with one
      {33, '-', false},   {66, 'w', false},   // too soon after the last keyframe
      {100, '-', false},  {1000, '-', true},  // the wish waited, it was not forgotten
      {1033, 'w', false}, {1066, 'u', true},  // a joiner does not wait
      {1100, '-', false}, {2100, 'w', true},
  };
  PictureStream stream;
  std::vector<uint8_t> out;
  uint32_t picture = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.at_ms);
    if (step.wish != '-') stream.WantKeyframe(step.wish == 'u');
    const auto pixels = testing::MovingPicture(kW, kH, kW * 4, picture++);
    std::vector<uint8_t> nv12(kW * kH * 3 / 2);
    BgraToNv12(pixels.data(), kW * 4, kW, kH, nv12.data());
    bool keyframe = false;
    ASSERT_TRUE(
        stream.Encode(nv12.data(), kW, kH, kStreamBitRate, step.at_ms * 1000000, &out, &keyframe));
    EXPECT_EQ(keyframe, step.keyframe);
  }
}

TEST(PictureStream, HeldAtTheLeastRateEveryOtherPictureIsSkipped) {
  constexpr uint32_t kW = 64, kH = 48;
  struct Step {
    int64_t at_ms;
    uint32_t bit_rate;
    bool encoded;
  } steps[] = {
      {0, 1000000, true},          {33, kLeastBitRate, true},  // not yet held there long
      {1000, kLeastBitRate, true}, {1500, 300000, true},       // a short dip: every picture
      {1533, kLeastBitRate, true}, {3500, kLeastBitRate, true}, {3533, kLeastBitRate, false},
      {3566, kLeastBitRate, true}, {3600, 400000, false},  // between the bounds: still halved
      {3633, 400000, true},        {3666, 500000, true},        {3700, 500000, true},
  };
  PictureStream stream;
  std::vector<uint8_t> out;
  uint32_t picture = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.at_ms);
    const auto pixels = testing::MovingPicture(kW, kH, kW * 4, picture++);
    std::vector<uint8_t> nv12(kW * kH * 3 / 2);
    BgraToNv12(pixels.data(), kW * 4, kW, kH, nv12.data());
    bool keyframe = false;
    EXPECT_EQ(
        stream.Encode(nv12.data(), kW, kH, step.bit_rate, step.at_ms * 1000000, &out, &keyframe),
        step.encoded);
  }
}

}  // namespace
}  // namespace netplay
