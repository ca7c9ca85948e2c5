// The link rate estimate on a fake clock: a link fed by a sender sampled every 10 ms.
#include "netplay/stream/link_rate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "netplay/stream/video_encoder.h"

namespace netplay {
namespace {

struct Phase {
  int64_t ms;
  uint64_t carried_bits;  // per second, sound included
  uint64_t sound_bits;    // per second
  int64_t busy_per_mille;
};

struct Fed {
  LinkRate rate{kStreamBitRate};
  int64_t now = 0, busy = 0;
  uint64_t delivered = 0, sound = 0;

  void Run(const Phase& p) {
    for (int64_t t = 0; t < p.ms; t += 10) {
      rate.Sample(now, delivered, sound, busy);
      now += 10000000;
      delivered += p.carried_bits / 8 / 100;
      sound += p.sound_bits / 8 / 100;
      busy += 10000000 * p.busy_per_mille / 1000;
    }
    rate.Sample(now, delivered, sound, busy);
  }
};

constexpr uint64_t kSound = 1536000;

TEST(LinkRate, FollowsWhatACongestedLinkCarriesAndProbesUpWhenItKeepsUp) {
  struct Case {
    const char* name;
    std::vector<Phase> phases;
    uint32_t low, high;  // the picture bit rate at the end
  } cases[] = {
      {"a link that keeps up leaves the ceiling",
       {{3000, 2000000, kSound, 0}},
       kStreamBitRate,
       kStreamBitRate},
      // 85% of what 3 Mbit/s carries beside the sound.
      {"a congested 3 Mbit/s link", {{2000, 3000000, kSound, 600}}, 1220000, 1270000},
      {"a link that barely carries the sound gets the least rate",
       {{2000, 1600000, kSound, 900}},
       kLeastBitRate,
       kLeastBitRate},
      {"waiting under a quarter of the time is not congestion",
       {{2000, 3000000, kSound, 200}},
       kStreamBitRate,
       kStreamBitRate},
      {"half a window does not decide",
       {{400, 1000000, kSound, 1000}},
       kStreamBitRate,
       kStreamBitRate},
      {"for 10 s it does not probe past what the link carried",
       {{2000, 3000000, kSound, 600}, {9500, 3000000, kSound, 0}},
       1220000,
       1270000},
      // Not to the 1.07 Mbit/s of one window that carried less...
      {"one window that carried less does not hold it down",
       {{2000, 3000000, kSound, 600}, {500, 2800000, kSound, 600}, {3000, 3000000, kSound, 0}},
       1220000,
       1270000},
      // ...nor to the 1.75 Mbit/s of one that counted more than the link carries.
      {"one window that counted more does not lift it",
       {{2000, 3000000, kSound, 600}, {500, 3600000, kSound, 600}, {3000, 3000000, kSound, 0}},
       1220000,
       1270000},
      // From 1.24 Mbit/s, six windows at 5% each.
      {"then it rises step by step while the link keeps up",
       {{2000, 3000000, kSound, 600}, {12500, 3000000, kSound, 0}},
       1620000,
       1720000},
      {"and reaches the ceiling again",
       {{2000, 3000000, kSound, 600}, {25000, 3000000, kSound, 0}},
       kStreamBitRate,
       kStreamBitRate},
      // After 2 s carrying 2 Mbit/s calmly, half a second congested at 1 Mbit/s (the line
      // stalled for a while) cuts only to what 2 Mbit/s leaves for pictures...
      {"a hiccup of the line",
       {{2000, 2000000, kSound, 0}, {500, 1000000, kSound, 800}},
       375000,
       410000},
      // ...a second congested window cuts to what the line carries.
      {"a line that stays slow",
       {{2000, 2000000, kSound, 0}, {1000, 1700000, kSound, 800}},
       kLeastBitRate,
       kLeastBitRate},
      {"a congested link never raises the rate",
       {{2000, 3000000, kSound, 600}, {2000, 6000000, kSound, 600}},
       1220000,
       1270000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fed fed;
    for (const Phase& p : c.phases) fed.Run(p);
    EXPECT_GE(fed.rate.VideoBitRate(), c.low);
    EXPECT_LE(fed.rate.VideoBitRate(), c.high);
  }
}

TEST(LinkRate, ReportsWhatTheLinkCarriedOnceItWasTheBottleneck) {
  Fed fed;
  fed.Run({2000, 8000000, kSound, 0});
  EXPECT_EQ(fed.rate.BytesPerSecond(), 0u);
  fed.Run({2000, 2000000, kSound, 500});
  EXPECT_NEAR(static_cast<double>(fed.rate.BytesPerSecond()), 250000.0, 2500.0);
  // In flight on this 2 Mbit/s link: a round trip of 45 ms and a little more, not a fixed
  // amount that would queue 130 ms of it in the network.
  EXPECT_LE(fed.rate.InFlightAllowance(45000000), 250000u / 10);
  EXPECT_GE(fed.rate.InFlightAllowance(45000000), 250000u * 45 / 1000);
}

// A 2 Mbit/s line with compressed sound, the sender closed in a loop with it: pictures go out
// at the rate the estimate gives, a keyframe every 4 s brings 0.2 s of pictures more at once,
// and what the line cannot take waits (the sender is busy while anything waits). Pictures
// should fill most of the line, and the wait should stay short: a rate that leaves the encoder
// no room over its mean keeps a queue of pictures, and one that probes past what the line
// carried adds to it.
TEST(LinkRate, KeepsASlowLineFullOfPicturesWithoutAQueue) {
  constexpr uint64_t kLine = 250000;  // bytes per second
  constexpr uint64_t kOpus = 12000;
  constexpr int64_t kStep = 10000000;
  LinkRate rate{kStreamBitRate};
  int64_t now = 0, busy = 0;
  uint64_t delivered = 0, sound = 0, waiting = 0, picture_bits = 0, keyframe_ms = 0;
  std::vector<int64_t> waits_ms;
  for (int step = 0; step < 3000; ++step) {
    rate.Sample(now, delivered, sound, busy);
    waiting += (rate.VideoBitRate() / 8 + kOpus) / 100;
    if (step % 400 == 0) {
      const uint64_t keyframe = rate.VideoBitRate() / 8 / 5;
      waiting += keyframe;
      if (step >= 1000) keyframe_ms = std::max(keyframe_ms, keyframe * 1000 / kLine);
    }
    const uint64_t carried = std::min(waiting, kLine / 100);
    waiting -= carried;
    delivered += carried;
    sound += kOpus / 100;
    if (waiting > 0) busy += kStep;
    now += kStep;
    if (step >= 1000) {
      waits_ms.push_back(static_cast<int64_t>(waiting * 1000 / kLine));
      picture_bits += rate.VideoBitRate() / 100;
    }
  }
  std::sort(waits_ms.begin(), waits_ms.end());
  // A keyframe alone takes 160 ms of this line; it drains before the next one, and nothing
  // queues on top of it.
  EXPECT_LE(waits_ms[waits_ms.size() * 9 / 10], 120) << "p90 of the wait in ms";
  EXPECT_LE(static_cast<uint64_t>(waits_ms.back()), keyframe_ms + 15) << "longest wait in ms";
  const uint64_t room = (kLine - kOpus) * 8;
  EXPECT_GE(picture_bits / 20, room * 7 / 10) << "mean picture bit rate";
}

}  // namespace
}  // namespace netplay
