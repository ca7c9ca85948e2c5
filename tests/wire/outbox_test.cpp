#include "netplay/wire/outbox.h"

#include <gtest/gtest.h>

#include <thread>

#include "netplay/wire/frame.h"
#include "platform/clock.h"

namespace netplay {
namespace {

struct Pair {
  platform::Socket a, b;
  Pair() { EXPECT_TRUE(platform::SocketPair(&a, &b)); }
};

std::vector<uint8_t> Chat(const std::string& text) {
  return EncodeFrame(25, text.data(), text.size());
}

TEST(Outbox, FramesGoOutInOrderAndFinishSendsWhatWasQueued) {
  Pair p;
  Outbox outbox(p.a, 1 << 20);
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(outbox.Post(Chat("line " + std::to_string(i))));
  outbox.Finish(2000);
  EXPECT_TRUE(outbox.Done());
  Message m;
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(ReadFrame(p.b, &m), ReadStatus::kOk) << i;
    EXPECT_EQ(std::string(m.payload.begin(), m.payload.end()), "line " + std::to_string(i));
  }
  EXPECT_EQ(ReadFrame(p.b, &m), ReadStatus::kClosed) << "the connection ends after the queue";
  EXPECT_FALSE(outbox.Post(Chat("late"))) << "nothing is taken after the end";
}

// A peer that never reads: posting never waits past its own wait, the frame that passes the
// limit cuts the peer off, and stopping returns at once.
TEST(Outbox, AStalledPeerIsCutAtTheLimitWithoutHoldingUpThePoster) {
  struct Case {
    const char* what;
    int wait_ms;
  };
  for (const Case c : {Case{"window's thread", 0}, Case{"connection's thread", 300}}) {
    Pair p;
    Outbox outbox(p.a, 65536);
    const std::string line(1000, 'x');
    const int64_t start = platform::MonotonicMillis();
    bool taken = true;
    int posted = 0;
    while (taken && posted < 100000) {
      taken = outbox.Post(Chat(line), c.wait_ms);
      posted += taken;
    }
    const int64_t took = platform::MonotonicMillis() - start;
    EXPECT_FALSE(taken) << c.what << ": a peer that never reads was never cut";
    EXPECT_LT(took, c.wait_ms + 2000) << c.what;
    // The cut ends the send that waited on the peer: the sending thread is over by itself.
    for (int i = 0; i < 500 && !outbox.Done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(outbox.Done()) << c.what;
    outbox.Stop();
    EXPECT_TRUE(outbox.Done());
  }
}

// A peer that reads, only slower than the poster: a waiting poster is slowed, never cut.
TEST(Outbox, AWaitingPosterKeepsPaceWithASlowReader) {
  Pair p;
  Outbox outbox(p.a, 8192);
  std::thread reader([&] {
    Message m;
    for (int i = 0; i < 400; ++i) {
      if (ReadFrame(p.b, &m) != ReadStatus::kOk) return;
      if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const std::string line(500, 'y');
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(outbox.Post(Chat(line), 2000)) << i;
  reader.join();
  outbox.Stop();
}

}  // namespace
}  // namespace netplay
