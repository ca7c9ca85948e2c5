#include "remote/audio_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace remote {
namespace {

constexpr int64_t kMs = 1000000;
constexpr uint32_t kChunk = 800;  // 16.7 ms, as hosts send it
constexpr uint32_t kPull = 512;   // what an SDL device asks for at a time

std::vector<int16_t> Chunk(int16_t value, uint32_t frames) {
  return std::vector<int16_t>(frames * 2, value);
}

// A fake clock that a test moves by hand.
struct FakeClock {
  int64_t now = 1000 * kMs;
  std::function<int64_t()> Function() {
    return [this] { return now; };
  }
};

// Chunks made every 16.7 ms, each arriving late by the link's delay, pulled by a device at its
// own steady pace; runs for the given time and reports what the device heard.
struct Playback {
  uint64_t gaps = 0;
  uint64_t dropped = 0;
  uint32_t most_queued = 0;
  uint32_t last_target = 0;
  bool in_order = true;
};

Playback Play(const std::function<int64_t(int chunk)>& delay_ns, int64_t run_ns) {
  FakeClock clock;
  AudioQueue queue(clock.Function());
  const int64_t start = clock.now;
  std::vector<int64_t> arrivals;
  for (int i = 0; int64_t{i} * kChunk * 1000000000 / kAudioRate < run_ns; ++i) {
    arrivals.push_back(start + int64_t{i} * kChunk * 1000000000 / kAudioRate + delay_ns(i));
  }
  // Chunks may overtake each other in arrival time only through the delay; TCP keeps order.
  for (size_t i = 1; i < arrivals.size(); ++i) arrivals[i] = std::max(arrivals[i], arrivals[i - 1]);
  Playback out;
  size_t next = 0;
  int64_t next_pull = start;
  int16_t last = 0;
  std::vector<int16_t> heard(kPull * 2);
  // Gaps while the buffer first learns the link's jitter do not count.
  constexpr int64_t kSettleNs = 1000 * kMs;
  uint64_t gaps_while_settling = 0;
  for (; clock.now < start + run_ns; clock.now += kMs / 4) {
    while (next < arrivals.size() && arrivals[next] <= clock.now) {
      const auto chunk = Chunk(static_cast<int16_t>(next + 1), kChunk);
      queue.Push(chunk.data(), kChunk);
      ++next;
    }
    if (clock.now >= next_pull) {
      next_pull += int64_t{kPull} * 1000000000 / kAudioRate;
      queue.Pull(reinterpret_cast<uint8_t*>(heard.data()), heard.size() * 2);
      for (int16_t s : heard) {
        if (s == 0) continue;
        if (s < last) out.in_order = false;
        last = s;
      }
      const AudioQueueCounts counts = queue.Counts();
      if (clock.now < start + kSettleNs) gaps_while_settling = counts.gaps;
      out.most_queued = std::max(out.most_queued, counts.queued_frames);
    }
  }
  const AudioQueueCounts counts = queue.Counts();
  out.gaps = counts.gaps - gaps_while_settling;
  out.dropped = counts.dropped_frames;
  out.last_target = counts.target_frames;
  return out;
}

TEST(AudioQueue, JitterBufferAdaptsSoAnUnevenLinkMakesNoGaps) {
  std::mt19937 random(7);
  struct Case {
    const char* what;
    std::function<int64_t(int)> delay;
    uint32_t target_at_least;
    uint32_t target_at_most;
  } cases[] = {
      {"even link", [](int) { return 20 * kMs; }, kMinTargetFrames, kAudioRate * 35 / 1000},
      {"20 ms jitter", [&](int) { return static_cast<int64_t>(random() % (20 * kMs)); },
       kAudioRate * 40 / 1000, kAudioRate * 60 / 1000},
      {"every tenth chunk 40 ms late", [](int i) { return i % 10 == 0 ? 40 * kMs : 0; },
       kAudioRate * 60 / 1000, kAudioRate * 80 / 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Playback p = Play(c.delay, 10000 * kMs);
    EXPECT_EQ(p.gaps, 0u);
    EXPECT_EQ(p.dropped, 0u);
    EXPECT_TRUE(p.in_order);
    EXPECT_GE(p.last_target, c.target_at_least);
    EXPECT_LE(p.last_target, c.target_at_most);
  }
}

// A stalled link delivers half a second at once: what is beyond the target is too late and goes,
// oldest first; the newest sound plays.
TEST(AudioQueue, SoundTooLateToPlayIsDroppedOldestFirst) {
  FakeClock clock;
  AudioQueue queue(clock.Function());
  for (int16_t i = 1; i <= 3; ++i) {
    queue.Push(Chunk(i, kChunk).data(), kChunk);
    clock.now += 17 * kMs;
  }
  clock.now += 500 * kMs;
  for (int16_t i = 4; i <= 33; ++i) queue.Push(Chunk(i, kChunk).data(), kChunk);
  const AudioQueueCounts counts = queue.Counts();
  EXPECT_GT(counts.dropped_frames, 0u);
  EXPECT_LE(counts.queued_frames, 2 * kMaxTargetFrames);
  EXPECT_EQ(counts.queued_frames + counts.dropped_frames, 33u * kChunk);
  std::vector<int16_t> heard(counts.queued_frames * 2);
  queue.Pull(reinterpret_cast<uint8_t*>(heard.data()), heard.size() * 2);
  EXPECT_GT(heard.front(), 3);
  EXPECT_EQ(heard.back(), 33);
  EXPECT_EQ(queue.Counts().queued_frames, 0u);
}

// Playing waits for the target; a chunk is played across pulls in order; running dry counts
// one gap and waits for the target again.
TEST(AudioQueue, StartsAtTheTargetAndCountsAGapWhenItRunsDry) {
  FakeClock clock;
  AudioQueue queue(clock.Function());
  std::vector<int16_t> heard(kPull * 2);
  const auto pull = [&] {
    queue.Pull(reinterpret_cast<uint8_t*>(heard.data()), heard.size() * 2);
    return heard;
  };
  queue.Push(Chunk(7, kChunk).data(), kChunk);
  EXPECT_EQ(pull().front(), 0);  // one chunk is below the target
  clock.now += 17 * kMs;
  queue.Push(Chunk(8, kChunk).data(), kChunk);
  ASSERT_GE(2 * kChunk, queue.Counts().target_frames);
  EXPECT_EQ(pull().back(), 7);
  const auto second = pull();  // the rest of the first chunk, then the second
  EXPECT_EQ(second.front(), 7);
  EXPECT_EQ(second.back(), 8);
  EXPECT_EQ(queue.Counts().gaps, 0u);
  EXPECT_EQ(pull().back(), 8);
  pull();  // the last of the second chunk, then dry
  EXPECT_EQ(heard.front(), 8);
  EXPECT_EQ(heard.back(), 0);
  EXPECT_EQ(queue.Counts().gaps, 1u);
  queue.Push(Chunk(9, kChunk).data(), kChunk);
  EXPECT_EQ(pull().front(), 0);  // below the target again
  EXPECT_EQ(queue.Counts().gaps, 1u);
  queue.Push(nullptr, 0);  // nothing to queue
  EXPECT_EQ(queue.Counts().queued_frames, kChunk);
}

// Chunks coming twice as fast as the device plays them, on real threads: the queue stays
// bounded, drops the rest, and what plays is in order.
TEST(AudioQueue, FastProducerIsBounded) {
  AudioQueue queue;
  std::atomic<bool> done{false};
  std::thread producer([&] {
    for (int16_t i = 1; i <= 600; ++i) {
      queue.Push(Chunk(i, 80).data(), 80);
      std::this_thread::sleep_for(std::chrono::microseconds(830));
    }
    done = true;
  });
  int16_t last = 0;
  uint32_t most_queued = 0;
  std::vector<int16_t> out(2 * 80);
  while (!done) {
    most_queued = std::max(most_queued, queue.Counts().queued_frames);
    queue.Pull(reinterpret_cast<uint8_t*>(out.data()), out.size() * 2);
    for (int16_t s : out) {
      if (s == 0) continue;
      EXPECT_GE(s, last);
      last = s;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(3330));
  }
  producer.join();
  EXPECT_LE(most_queued, 2 * kMaxTargetFrames);
  EXPECT_GT(queue.Counts().dropped_frames, 0u);
}

}  // namespace
}  // namespace remote
