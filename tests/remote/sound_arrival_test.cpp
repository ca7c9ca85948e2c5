#include "remote/sound_arrival.h"

#include <gtest/gtest.h>

#include <functional>

namespace remote {
namespace {

constexpr int64_t kMs = 1000000;
constexpr uint32_t kChunk = 800;
constexpr int64_t kChunkNs = 16666666;  // 800 frames at 48 kHz, rounded down

// Chunks made every 16.7 ms (none while the host pauses), each arriving after the given delay.
struct Case {
  const char* what;
  int chunks;
  std::function<int64_t(int)> delay_ns;
  std::function<bool(int)> paused_before;  // a 2 s pause in making sound before chunk i
  int64_t delay_at_least, delay_at_most;   // DelayNs at the end
  int64_t spread_at_least, spread_at_most;
};

TEST(SoundArrival, DelayAndSpreadOfTheArrivals) {
  const Case cases[] = {
      {"steady", 300, [](int) { return 20 * kMs; }, [](int) { return false; }, 0, 1 * kMs, 0,
       1 * kMs},
      {"a queue growing 1 ms a chunk", 100, [](int i) { return i * kMs; },
       [](int) { return false; }, 96 * kMs, 99 * kMs, 98 * kMs, 100 * kMs},
      {"50 ms more from chunk 100 on, 10 s later", 700,
       [](int i) { return i >= 100 ? 50 * kMs : 0; }, [](int) { return false; }, 39 * kMs, 41 * kMs,
       0, 1 * kMs},
      {"the host paused its sound for 2 s", 300, [](int) { return 20 * kMs; },
       [](int i) { return i == 150; }, 0, 1 * kMs, 0, 1 * kMs},
      {"20 ms of jitter", 300, [](int i) { return (i * 7919 % 21) * kMs; },
       [](int) { return false; }, 0, 21 * kMs, 15 * kMs, 21 * kMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SoundArrival arrival;
    int64_t made = 1000 * kMs;
    int64_t last_arrival = 0;
    for (int i = 0; i < c.chunks; ++i) {
      if (c.paused_before(i)) made += 2000 * kMs;
      made += kChunkNs;
      // TCP keeps the order: a chunk never arrives before the one made earlier.
      last_arrival = std::max(last_arrival, made + c.delay_ns(i));
      arrival.Add(last_arrival, kChunk);
    }
    EXPECT_GE(arrival.DelayNs(), c.delay_at_least);
    EXPECT_LE(arrival.DelayNs(), c.delay_at_most);
    EXPECT_GE(arrival.SpreadNs(), c.spread_at_least);
    EXPECT_LE(arrival.SpreadNs(), c.spread_at_most);
  }
}

}  // namespace
}  // namespace remote
