// Hostile first connections against a game port, the same for the lobby host and the stream
// host: each kind is cut at its limit, and a joiner still gets in while the cap is full.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "netplay/wire/frame.h"
#include "netplay/wire/frame_types.h"
#include "netplay/wire/little_endian.h"
#include "platform/clock.h"
#include "platform/socket.h"

namespace netplay::testing {

inline platform::Socket Stranger(uint16_t port) {
  platform::Socket s =
      platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
  EXPECT_TRUE(s.Connect(platform::SocketAddress::FromIpv4(0x7F000001, port)));
  return s;
}

// True when the host ends the connection within ms; bytes it sends are skipped.
inline bool EndsWithin(platform::Socket& s, int ms) {
  s.SetReceiveTimeout(ms);
  uint8_t byte;
  for (;;) {
    const long n = s.Receive(&byte, 1);
    if (n <= 0) return n == 0;
  }
}

// join() joins a well-behaved peer and says whether it got a seat.
inline void ExpectStrangersBounded(uint16_t port, const std::function<bool()>& join) {
  {
    // A burst: each connection past the cap closes a different one, the oldest still open, so
    // only the newest stay and not the same oldest one closed again and again.
    constexpr int kBurst = 64, kKept = 16;
    std::vector<platform::Socket> burst;
    for (int i = 0; i < kBurst; ++i) burst.push_back(Stranger(port));
    for (int i = 0; i < kBurst - kKept; ++i) {
      EXPECT_TRUE(EndsWithin(burst[i], 2500)) << "stranger " << i << " of a burst stays";
    }
    EXPECT_EQ(burst.back().WaitReadable(0), 0) << "the newest stranger was closed";
  }
  {
    std::vector<platform::Socket> idle;
    for (int i = 0; i < 24; ++i) idle.push_back(Stranger(port));
    EXPECT_TRUE(EndsWithin(idle.front(), 2500)) << "the oldest stranger past the cap stays";
    EXPECT_TRUE(join()) << "no seat for a joiner while the cap is full";
  }
  {
    platform::Socket big = Stranger(port);
    std::vector<uint8_t> header;
    AppendU32(header, kMaxPayload);
    header.push_back(kFrameLobbyHello);
    ASSERT_TRUE(SendAll(big, header.data(), header.size()));
    EXPECT_TRUE(EndsWithin(big, 2500)) << "a first frame far larger than a join is taken";
  }
  platform::Socket slow = Stranger(port);
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    const std::vector<uint8_t> hello = EncodeFrame(kFrameLobbyHello, "\1\0\0\0trickling", 13);
    for (size_t i = 0; i < hello.size() && !stop; ++i) {
      if (!SendAll(slow, &hello[i], 1)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
  });
  const int64_t start = platform::MonotonicMillis();
  EXPECT_TRUE(EndsWithin(slow, 9000)) << "a first frame trickled a byte at a time is not cut";
  const int64_t took = platform::MonotonicMillis() - start;
  EXPECT_GE(took, kFirstFrameWaitMs - 500);
  EXPECT_LT(took, kFirstFrameWaitMs + 2500);
  stop = true;
  trickle.join();
}

}  // namespace netplay::testing
