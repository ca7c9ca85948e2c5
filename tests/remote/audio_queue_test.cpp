#include "remote/audio_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace remote {
namespace {

std::vector<int16_t> Chunk(int16_t value, uint32_t frames) {
  return std::vector<int16_t>(frames * 2, value);
}

TEST(AudioQueue, KeepsAtMostNineChunks) {
  AudioQueue queue;
  int kept = 0;
  for (int16_t i = 1; i <= 20; ++i) kept += queue.Push(Chunk(i, 800).data(), 800) ? 1 : 0;
  EXPECT_EQ(kept, 9);
  EXPECT_EQ(queue.Queued(), 9);

  // The oldest chunks play first; the dropped ones never come.
  std::vector<int16_t> out(800 * 2 * 10);
  queue.Pull(reinterpret_cast<uint8_t*>(out.data()), out.size() * 2);
  for (int c = 0; c < 9; ++c) EXPECT_EQ(out[c * 1600], c + 1) << c;
  // Past the queued sound the device gets silence.
  EXPECT_EQ(out[9 * 1600], 0);
  EXPECT_EQ(out.back(), 0);
  EXPECT_EQ(queue.Queued(), 0);
}

TEST(AudioQueue, PartlyPlayedChunkStillCounts) {
  AudioQueue queue;
  queue.Push(Chunk(7, 10).data(), 10);
  queue.Push(Chunk(8, 10).data(), 10);
  std::vector<int16_t> out(2 * 5);
  queue.Pull(reinterpret_cast<uint8_t*>(out.data()), 20);  // half of the first chunk
  EXPECT_EQ(queue.Queued(), 2);
  EXPECT_EQ(out[0], 7);
  out.assign(2 * 10, -1);
  queue.Pull(reinterpret_cast<uint8_t*>(out.data()), 40);
  EXPECT_EQ(out[9], 7);   // the rest of the first chunk
  EXPECT_EQ(out[10], 8);  // then the second
  EXPECT_EQ(queue.Queued(), 1);
  // A chunk of no frames is nothing to queue.
  EXPECT_TRUE(queue.Push(nullptr, 0));
  EXPECT_EQ(queue.Queued(), 1);
}

// Chunks coming twice as fast as the device plays them: the queue stays at its bound, drops the
// rest, and what plays is in order.
TEST(AudioQueue, FastProducerIsBounded) {
  AudioQueue queue;
  std::atomic<bool> done{false};
  std::atomic<int> dropped{0};
  std::thread producer([&] {
    for (int16_t i = 1; i <= 200; ++i) {
      if (!queue.Push(Chunk(i, 80).data(), 80)) ++dropped;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    done = true;
  });
  int16_t last = 0;
  int max_queued = 0;
  std::vector<int16_t> out(2 * 80);
  while (!done) {
    max_queued = std::max(max_queued, queue.Queued());
    queue.Pull(reinterpret_cast<uint8_t*>(out.data()), out.size() * 2);
    if (out[0] != 0) {
      EXPECT_GT(out[0], last);
      last = out[0];
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  producer.join();
  EXPECT_LE(max_queued, kMaxQueuedChunks);
  EXPECT_LE(queue.Queued(), kMaxQueuedChunks);
  EXPECT_GT(dropped.load(), 0);
}

}  // namespace
}  // namespace remote
