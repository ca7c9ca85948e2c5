#include "netplay/stream/link_silence.h"

#include <gtest/gtest.h>

#include <vector>

namespace netplay {
namespace {

constexpr int64_t kMs = 1000000;
constexpr int64_t kLimit = 4000 * kMs;
constexpr int64_t kLimitWithoutAcks = 10000 * kMs;

// One look every 100 ms for 12 s; each case says what the host does from the start.
struct Case {
  const char* what;
  bool messages;    // whole messages keep arriving
  bool bytes;       // the OS counts bytes coming in (a large message in progress)
  bool acks;        // our input is acknowledged
  bool tcp_known;   // the OS tells about the connection at all
  int64_t dead_at;  // when the link first counts as dead; -1 never
};

TEST(LinkSilence, DeadOnlyWhenNothingComesAndNothingIsAcknowledged) {
  const Case cases[] = {
      {"streaming host", true, true, true, true, -1},
      {"quiet host whose TCP acknowledges", false, false, true, true, -1},
      {"one large picture still arriving", false, true, false, true, -1},
      {"dead line", false, false, false, true, kLimit},
      {"dead line, the OS does not tell", false, false, false, false, kLimitWithoutAcks},
      {"quiet host, the OS does not tell", false, false, true, false, kLimitWithoutAcks},
      {"streaming host, the OS does not tell", true, false, false, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkSilence silence(0, kLimit, kLimitWithoutAcks);
    uint64_t messages = 0;
    platform::TcpStats tcp;
    int64_t dead_at = -1;
    for (int64_t now = 100 * kMs; now <= 12000 * kMs && dead_at < 0; now += 100 * kMs) {
      if (c.messages) ++messages;
      if (c.bytes || c.messages) tcp.bytes_received += 1000;
      // Input goes out every 100 ms: with acks it is taken at once, else it waits.
      tcp.unacked = !c.acks;
      if (c.acks) tcp.bytes_acked += 17;
      const auto seen = c.tcp_known ? std::optional<platform::TcpStats>(tcp) : std::nullopt;
      if (silence.Dead(now, messages, seen)) dead_at = now;
    }
    EXPECT_EQ(dead_at, c.dead_at);
  }
}

// Acknowledgements stopping later than the silence began: the limit runs from the last one.
TEST(LinkSilence, LimitRunsFromTheLastSignOfLife) {
  LinkSilence silence(0, kLimit, kLimitWithoutAcks);
  platform::TcpStats tcp;
  tcp.unacked = true;
  tcp.bytes_acked = 17;
  EXPECT_FALSE(silence.Dead(2000 * kMs, 0, tcp));  // acked at 2 s
  EXPECT_FALSE(silence.Dead(5900 * kMs, 0, tcp));
  EXPECT_TRUE(silence.Dead(6000 * kMs, 0, tcp));
}

}  // namespace
}  // namespace netplay
