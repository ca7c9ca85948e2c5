// Dead connections told from slow and stalled ones, on a fake clock.
#include "netplay/stream/wire_watch.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace netplay {
namespace {

// Each case replays its looks in order on a new watch started at time 0, then asks for a verdict
// once, at the time of the last look. The 5000 and 4999 ms rows fix the limit from both sides:
// exactly 5 s of the same 900 bytes is dead, 1 ms less is not.
TEST(WireWatch, DeadOnlyWhenTheSameBytesStayUnacknowledged) {
  struct Look {
    int64_t at_ms;
    std::optional<uint64_t> on_the_wire;  // nullopt: the OS does not tell
    bool sent;
    bool idle;              // the sender had nothing to send before this look
    int64_t heard_ms = -1;  // when the client's last message arrived; -1: never
  };
  struct Case {
    const char* name;
    std::vector<Look> looks;
    bool dead;  // after the last look
  } cases[] = {
      {"the same bytes unacknowledged for 5 s",
       {{0, 900, false, false}, {1000, 900, false, false}, {5000, 900, false, false}},
       true},
      {"just under 5 s", {{0, 900, false, false}, {4999, 900, false, false}}, false},
      {"a slow link keeps changing what is on the wire",
       {{0, 900, false, false},
        {2000, 1200, false, false},
        {4000, 700, false, false},
        {6500, 800, false, false}},
       false},
      {"a closed window has nothing on the wire",
       {{0, 0, false, false}, {3000, 0, false, false}, {9000, 0, false, false}},
       false},
      {"sending more into a dead line is no sign of life",
       {{0, 900, true, false}, {3000, 900, true, false}, {5500, 900, true, false}},
       true},
      {"idle time is not silence",
       {{0, 900, false, false}, {6000, 900, false, true}, {6100, 900, false, false}},
       false},
      {"where the OS does not tell, our own progress counts",
       {{0, std::nullopt, true, false},
        {3000, std::nullopt, true, false},
        {7000, std::nullopt, true, false}},
       false},
      {"and its absence",
       {{0, std::nullopt, true, false},
        {3000, std::nullopt, false, false},
        {8000, std::nullopt, false, false}},
       true},
      {"there, a client that stopped reading but sends its pad is alive",
       {{0, std::nullopt, true, false},
        {3000, std::nullopt, false, false, 2900},
        {7000, std::nullopt, false, false, 6900}},
       false},
      {"and one that went quiet too is dead",
       {{0, std::nullopt, true, false},
        {3000, std::nullopt, false, false, 2900},
        {8000, std::nullopt, false, false, 2900}},
       true},
      {"where the OS tells, what the client sends does not hide a dead line",
       {{0, 900, false, false}, {5000, 900, false, false, 4900}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WireWatch watch(0);
    int64_t now = 0;
    for (const Look& look : c.looks) {
      now = look.at_ms * 1000000;
      // Idle goes before Look because it speaks of the time up to this look. In the idle row 900
      // bytes stand unchanged from 0 to 6100 ms, longer than the limit, and only the Idle call at
      // 6000 keeps the line from counting as dead.
      if (look.idle) watch.Idle(now);
      // Milliseconds become nanoseconds here, so 2900 turns into 2900000000. A heard_ms of -1 is
      // passed as 0, the moment the watch was started at, so a client never heard gives no later
      // sign of life.
      watch.Look(now, look.on_the_wire, look.sent, look.heard_ms < 0 ? 0 : look.heard_ms * 1000000);
    }
    EXPECT_EQ(watch.Dead(now), c.dead);
  }
}

}  // namespace
}  // namespace netplay
