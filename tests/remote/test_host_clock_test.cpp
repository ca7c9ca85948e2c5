#include "remote/test_host_clock.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace remote {
namespace {

constexpr int64_t kMs = 1000000;
constexpr int64_t kStart = 5000 * kMs;

// The loop as the test host runs it: it waits what the clock says, but wakes late by up to the
// given amount (a busy machine), or early for a window event.
struct Made {
  uint64_t frames = 0;
  std::vector<int64_t> pictures;  // when each was made
};

Made RunFor(int64_t run_ns, int64_t late_ns, std::mt19937* random) {
  TestHostClock clock(kStart);
  Made run;
  for (int64_t now = kStart; now < kStart + run_ns;) {
    run.frames += uint64_t(clock.TakeDueChunks(now)) * kTestChunkFrames;
    if (clock.TakeDuePicture(now)) run.pictures.push_back(now);
    const int wait = clock.MillisecondsToNext(now);
    if ((*random)() % 4 == 0) {
      now += int64_t((*random)() % 3) * kMs;  // an input event cuts the wait short
    } else {
      now += wait * kMs + (late_ns > 0 ? int64_t((*random)() % late_ns) : 0);
    }
  }
  return run;
}

TEST(TestHostClock, SoundAtExactlyTheRateAndPicturesEvenlyPaced) {
  for (int64_t late : {int64_t{0}, 3 * kMs, 12 * kMs}) {
    SCOPED_TRACE("late by up to " + std::to_string(late / kMs) + " ms");
    std::mt19937 random(11);
    const Made run = RunFor(60000 * kMs, late, &random);
    // 48,000 frames a second, to the chunk (the last one may still be due).
    EXPECT_GE(run.frames, 48000u * 60 - 2 * kTestChunkFrames);
    EXPECT_LE(run.frames, 48000u * 60);
    ASSERT_GE(run.pictures.size(), 1799u);
    EXPECT_LE(run.pictures.size(), 1800u);
    // Each picture is made at the first wake after its time, never early.
    for (size_t i = 0; i < run.pictures.size(); ++i) {
      const int64_t due = kStart + int64_t(i) * 1000000000 / 30;
      EXPECT_GE(run.pictures[i], due);
      ASSERT_LT(run.pictures[i], due + late + 3 * kMs) << i;
    }
  }
}

TEST(TestHostClock, AStalledLoopSkipsWhatItMissed) {
  TestHostClock clock(kStart);
  EXPECT_EQ(clock.TakeDueChunks(kStart), 0);
  EXPECT_TRUE(clock.TakeDuePicture(kStart));
  EXPECT_EQ(clock.MillisecondsToNext(kStart), 17);  // the first chunk's 800 frames
  // A second without a pass: only the last 100 ms of sound come (chunks 54 to 60, ending at
  // 900 to 1000 ms), and one picture.
  const int64_t later = kStart + 1000 * kMs;
  EXPECT_EQ(clock.TakeDueChunks(later), 7);
  EXPECT_TRUE(clock.TakeDuePicture(later));
  EXPECT_FALSE(clock.TakeDuePicture(later));
  EXPECT_EQ(clock.TakeDueChunks(later), 0);
  // Still in step with the start: the next chunk is due at 61 * 16.67 ms.
  EXPECT_EQ(clock.MillisecondsToNext(later), 17);
}

}  // namespace
}  // namespace remote
