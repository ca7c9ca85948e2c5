/*
 * Drives the frame reader and writer over a connected socket pair: one end sends whole, partial or
 * oversized frames, and ReadFrame on the other must return the right status and message. Writes
 * that may block or are spread over time run on a thread of their own, joined before the pair goes
 * away.
 */
#include "netplay/wire/frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "netplay/wire/little_endian.h"
#include "platform/clock.h"

namespace netplay {
namespace {

struct Pair {
  platform::Socket a, b;
  Pair() { EXPECT_TRUE(platform::SocketPair(&a, &b)); }
};

// The length counts only the payload, not the type byte, so a whole frame is five bytes longer
// than it announces.
std::vector<uint8_t> Header(uint32_t length, uint8_t type) {
  std::vector<uint8_t> h;
  AppendU32(h, length);
  h.push_back(type);
  return h;
}

TEST(Frame, ReadsAcrossPartialWrites) {
  Pair p;
  std::vector<uint8_t> frame = EncodeFrame(25, "hello", 5);
  std::thread writer([&] {
    for (uint8_t byte : frame) {
      ASSERT_TRUE(SendAll(p.a, &byte, 1));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  Message m;
  EXPECT_EQ(ReadFrame(p.b, &m), ReadStatus::kOk);
  writer.join();
  EXPECT_EQ(m.type, 25);
  EXPECT_EQ(std::string(m.payload.begin(), m.payload.end()), "hello");
}

TEST(Frame, LargestPayloadAcceptedOneMoreRefused) {
  Pair p;
  // A payload this large may not fit in the socket's buffers, so the write needs a thread while
  // the test reads.
  std::vector<uint8_t> big(kMaxPayload, 0xAB);
  std::mutex lock;
  std::thread writer([&] {
    EXPECT_TRUE(WriteFrame(p.a, lock, 6, big));
    // Only the header is sent, so the refusal has to come from the announced length alone.
    auto h = Header(kMaxPayload + 1, 6);
    EXPECT_TRUE(SendAll(p.a, h.data(), h.size()));
  });
  Message m;
  EXPECT_EQ(ReadFrame(p.b, &m), ReadStatus::kOk);
  EXPECT_EQ(m.payload.size(), kMaxPayload);
  EXPECT_EQ(m.payload.back(), 0xAB);
  EXPECT_EQ(ReadFrame(p.b, &m), ReadStatus::kTooLarge);
  writer.join();
}

TEST(Frame, CloseInsideHeaderOrPayloadEndsTheRead) {
  // The frame is 15 bytes long: the cuts fall before it, inside the length, right after the header
  // and four bytes into the payload.
  for (size_t cut : {0u, 3u, 5u, 9u}) {
    Pair p;
    std::vector<uint8_t> frame = EncodeFrame(23, "0123456789", 10);
    ASSERT_TRUE(SendAll(p.a, frame.data(), cut));
    p.a.Shutdown();
    Message m;
    EXPECT_EQ(ReadFrame(p.b, &m), ReadStatus::kClosed) << "cut at " << cut;
  }
}

TEST(Frame, EmptyPayloadIsValid) {
  Pair p;
  std::mutex lock;
  ASSERT_TRUE(WriteFrame(p.a, lock, 27, nullptr, 0));
  Message m;
  // Leftovers from an earlier message must be gone after an empty frame is read.
  m.payload = {1, 2, 3};
  EXPECT_EQ(ReadFrame(p.b, &m), ReadStatus::kOk);
  EXPECT_EQ(m.type, 27);
  EXPECT_TRUE(m.payload.empty());
}

TEST(Frame, AnnouncedLengthIsNotAllocatedBeforeTheBytesArrive) {
  Pair p;
  auto h = Header(kMaxPayload, 1);
  ASSERT_TRUE(SendAll(p.a, h.data(), h.size()));
  uint8_t few[10] = {};
  ASSERT_TRUE(SendAll(p.a, few, sizeof few));
  p.a.Shutdown();
  Message m;
  EXPECT_EQ(ReadFrame(p.b, &m), ReadStatus::kClosed);
  // The header announced kMaxPayload but ten bytes came, so the buffer may grow only as data
  // arrives.
  EXPECT_LE(m.payload.capacity(), 65536u);
}

// The time limit covers the whole frame: a peer that keeps sending a byte now and then is cut
// at the limit all the same. The size limit refuses at the header.
TEST(Frame, LimitsCoverTheWholeFrame) {
  struct Case {
    const char* what;
    uint32_t announced;
    int byte_every_ms;  // 0: the whole frame at once
    FrameLimits limits;
    ReadStatus expected;
  };
  // The first case needs 25 bytes at 40 ms each, about 1000 ms against a limit of 300, though no
  // single gap comes near the limit. The second needs 8 bytes at 20 ms, about 160 ms of 2000. In
  // the last, a limit above kMaxPayload doesn't raise that maximum.
  const Case cases[] = {
      {"trickled past the limit", 20, 40, {kMaxPayload, 300}, ReadStatus::kTimedOut},
      {"trickled within the limit", 3, 20, {kMaxPayload, 2000}, ReadStatus::kOk},
      {"at once within the limit", 100, 0, {kMaxPayload, 300}, ReadStatus::kOk},
      {"at the size limit", 1024, 0, {1024, 2000}, ReadStatus::kOk},
      {"past the size limit", 1025, 0, {1024, 2000}, ReadStatus::kTooLarge},
      {"size limit above the largest payload",
       kMaxPayload + 1,
       0,
       {kMaxPayload + 9, -1},
       ReadStatus::kTooLarge},
  };
  for (const Case& c : cases) {
    Pair p;
    std::atomic<bool> done{false};
    // Longer frames are sent as a header only, which is enough for a refusal by size.
    const bool whole = c.announced <= 65536;
    std::vector<uint8_t> frame = Header(c.announced, 20);
    if (whole) frame.resize(frame.size() + c.announced, 'x');
    std::thread writer([&] {
      if (c.byte_every_ms == 0) {
        SendAll(p.a, frame.data(), frame.size());
        return;
      }
      for (size_t i = 0; i < frame.size() && !done; ++i) {
        SendAll(p.a, &frame[i], 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(c.byte_every_ms));
      }
    });
    Message m;
    const int64_t start = platform::MonotonicMillis();
    EXPECT_EQ(ReadFrame(p.b, &m, c.limits), c.expected) << c.what;
    if (c.expected == ReadStatus::kTimedOut) {
      EXPECT_LT(platform::MonotonicMillis() - start, c.limits.within_ms + 1000) << c.what;
    }
    // The flag stops a trickling writer and the shutdown ends a send still waiting, so the join
    // can return.
    done = true;
    p.a.Shutdown();
    writer.join();
  }
}

TEST(Frame, ShutdownWakesABlockedRead) {
  Pair p;
  std::thread reader([&] {
    Message m;
    EXPECT_EQ(ReadFrame(p.b, &m), ReadStatus::kClosed);
  });
  // Gives the reader time to block, so that the shutdown of its own end meets a waiting read.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  p.b.Shutdown();
  reader.join();
}

}  // namespace
}  // namespace netplay
