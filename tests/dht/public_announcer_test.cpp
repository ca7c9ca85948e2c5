// The announcer's rhythm and status against scripted nodes, with its waits scaled down.
#include "reach/dht/public_announcer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "reach/dht/public_games.h"
#include "tests/dht/scripted_dht_fixture.h"

namespace reach {
namespace {

using namespace std::chrono_literals;
using testing::Answer;
using testing::EncodeAck;
using testing::EncodeAnswer;
using testing::ReceivedQuery;
using testing::Reply;

// Runs the announcer against a single scripted node and judges its timing by when that node
// received the queries. The helpers poll, since the announcer works in the background.
class PublicAnnouncerTest : public testing::ScriptedDhtTest {
 protected:
  // One node that answers get_peers (with our address on the first answer only) and
  // acknowledges announces when acks is set.
  void StartNode(bool acks, int answer_delay_ms = 0) {
    // The handler's answer count sits behind a shared pointer, so the handler can be copied and
    // all copies count together. The node's id equals the info hash, which puts it at distance
    // zero.
    AddNode(1,
            [answers = std::make_shared<std::atomic<int>>(0), acks,
             answer_delay_ms](const ReceivedQuery& q) -> std::vector<Reply> {
              if (q.method == "announce_peer") {
                if (!acks) return {};
                return {{EncodeAck(q.transaction_id)}};
              }
              const bool first = (*answers)++ == 0;
              const std::string id(kPublicGamesInfoHash);
              return {{EncodeAnswer(q.transaction_id,
                                    {id, "tok", "", {}, first ? "100.64.2.9" : "", ""}),
                       answer_delay_ms}};
            });
    Bootstrap({1});
  }

  // Takes one get_peers query as one lookup, which fits a swarm of one node.
  std::vector<std::chrono::steady_clock::time_point> Lookups() const {
    std::vector<std::chrono::steady_clock::time_point> times;
    for (const ReceivedQuery& q : nodes_[0]->queries()) {
      if (q.method == "get_peers") times.push_back(q.received_at);
    }
    return times;
  }

  bool WaitForLookups(size_t n, std::chrono::milliseconds limit = 10s) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (Lookups().size() < n) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  // Polls for about 10 seconds and returns the last status even if done never held, so callers
  // must check the result themselves.
  static AnnouncerStatus WaitForStatus(PublicAnnouncer& a, bool (*done)(const AnnouncerStatus&)) {
    AnnouncerStatus s = a.GetStatus();
    for (int i = 0; i < 1000 && !done(s); ++i) {
      std::this_thread::sleep_for(10ms);
      s = a.GetStatus();
    }
    return s;
  }
};

TEST_F(PublicAnnouncerTest, ListedAnnouncementsRepeatAfterTheLongWaitAndKeepTheAddress) {
  StartNode(true, 300);
  // The first wait follows a listed announcement, the second a failed one. With 1500 ms against
  // 200 ms, the gap measured below shows which was used.
  auto announcer = StartPublicAnnouncer(27360, {1500ms, 200ms, 2000});
  // The first lookup is still waiting for its answer.
  EXPECT_EQ(PublicListingLine(announcer->GetStatus()), "Listing the game in Public games...");
  AnnouncerStatus s = WaitForStatus(*announcer, [](const AnnouncerStatus& s) { return s.listed; });
  EXPECT_EQ(PublicListingLine(s),
            "Listed in Public games: players who can reach your port can join.");
  EXPECT_EQ(s.external_address, "100.64.2.9");
  EXPECT_EQ(s.error, "");
  ASSERT_TRUE(WaitForLookups(2));
  const auto times = Lookups();
  EXPECT_GE(times[1] - times[0], 1500ms);
  // The second answer carried no address: the old one stays.
  std::this_thread::sleep_for(500ms);
  // The 500 ms sleep outlasts the node's 300 ms delay, so the second answer has had time to
  // arrive.
  EXPECT_EQ(announcer->GetStatus().external_address, "100.64.2.9");
  EXPECT_TRUE(announcer->GetStatus().listed);
}

TEST_F(PublicAnnouncerTest, UnacknowledgedAnnouncementsRetryAfterTheShortWait) {
  StartNode(false);
  auto announcer = StartPublicAnnouncer(27360, {60s, 300ms, 1000});
  // A third lookup means two rounds have already gone unacknowledged. It can only come within the
  // 10-second limit if the 60-second wait is not used.
  ASSERT_TRUE(WaitForLookups(3));
  const auto times = Lookups();
  EXPECT_GE(times[1] - times[0], 300ms);
  EXPECT_LT(times[1] - times[0], 30s);  // not the long wait
  const AnnouncerStatus s = announcer->GetStatus();
  EXPECT_FALSE(s.listed);
  EXPECT_EQ(PublicListingLine(s),
            "Couldn't list the game publicly: no node accepted the announcement.");
}

TEST_F(PublicAnnouncerTest, StoppingWhileItWaitsEndsItWithoutAnotherLookup) {
  StartNode(true);
  // Both waits are equal, so a repeat would come after 800 ms whichever applied, well inside the
  // 2-second sleep.
  auto announcer = StartPublicAnnouncer(27360, {800ms, 800ms, 1000});
  WaitForStatus(*announcer, [](const AnnouncerStatus& s) { return s.listed; });
  announcer->Stop();
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(Lookups().size(), 1u);
}

TEST_F(PublicAnnouncerTest, StoppingDuringALookupLetsItFinishWithoutTouchingTheStatus) {
  StartNode(true, 400);
  auto announcer = StartPublicAnnouncer(27360, {800ms, 800ms, 2000});
  // Returns once the node has the query, while its answer is held back for 400 ms, so Stop falls
  // in the middle of the lookup.
  ASSERT_TRUE(WaitForLookups(1));
  announcer->Stop();
  const AnnouncerStatus s = announcer->GetStatus();
  announcer.reset();
  // Longer than the 400 ms answer delay plus one 800 ms wait, 1200 ms together, so a second lookup
  // would have shown up by now.
  std::this_thread::sleep_for(1500ms);
  // The lookup still announced, and nothing was stored or repeated.
  int announces = 0;
  for (const ReceivedQuery& q : nodes_[0]->queries()) announces += q.method == "announce_peer";
  EXPECT_EQ(announces, 1);
  EXPECT_EQ(Lookups().size(), 1u);
  EXPECT_FALSE(s.listed);
  EXPECT_EQ(s.error, "");
}

}  // namespace
}  // namespace reach
