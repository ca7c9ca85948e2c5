#include "netplay/wire/frame.h"

#include <gtest/gtest.h>

#include <thread>

#include "netplay/wire/little_endian.h"

namespace netplay {
namespace {

struct Pair {
  platform::Socket a, b;
  Pair() { EXPECT_TRUE(platform::SocketPair(&a, &b)); }
};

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
  std::vector<uint8_t> big(kMaxPayload, 0xAB);
  std::mutex lock;
  std::thread writer([&] {
    EXPECT_TRUE(WriteFrame(p.a, lock, 6, big));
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
  EXPECT_LE(m.payload.capacity(), 65536u);
}

TEST(Frame, ShutdownWakesABlockedRead) {
  Pair p;
  std::thread reader([&] {
    Message m;
    EXPECT_EQ(ReadFrame(p.b, &m), ReadStatus::kClosed);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  p.b.Shutdown();
  reader.join();
}

}  // namespace
}  // namespace netplay
