// The public games search over real lobby ports on loopback, and the listing line.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "reach/dht/find_public_lobbies.h"
#include "reach/dht/public_announcer.h"
#include "tests/dht/fake_lobby.h"
#include "workers/worker_pool.h"

namespace reach {
namespace {

using testing::FakeLobby;

// Deriving the host name from the name lets a test check both from an index alone: "L3" goes with
// "Host of L3".
netplay::LobbyInfo Info(const std::string& name, uint32_t instance_id) {
  netplay::LobbyInfo info;
  info.port = 0;  // the fake lobby reports its own port
  info.name = name;
  info.host_name = "Host of " + name;
  info.players = 2;
  info.instance_id = instance_id;
  return info;
}

TEST(WorkerPool, SixtyFourBlockingTasksRunSideBySide) {
  // Each task waits until all have started: a pool that ran fewer at once would stall.
  std::mutex mutex;
  std::condition_variable all_started;
  int started = 0;
  std::vector<std::future<bool>> tasks;
  for (int i = 0; i < 64; ++i) {
    // The tasks capture the locals above by reference, so these must outlive every task; the get()
    // calls below see to that.
    tasks.push_back(workers::WorkerPool::Shared().Post([&] {
      std::unique_lock<std::mutex> lock(mutex);
      ++started;
      all_started.notify_all();
      // wait_for gives up the mutex while it waits, so the remaining tasks can get in and count.
      // At the timeout it returns the value of the condition, so with a smaller pool the first
      // tasks return false after 20 s.
      return all_started.wait_for(lock, std::chrono::seconds(20), [&] { return started == 64; });
    }));
  }
  for (auto& t : tasks) EXPECT_TRUE(t.get());
  EXPECT_LE(workers::WorkerPool::Shared().threads(), 64u);
  // The threads stay for the next search.
  const size_t before = workers::WorkerPool::Shared().threads();
  // The result alone would not show whether a thread was reused, so the thread count is compared
  // as well.
  EXPECT_EQ(workers::WorkerPool::Shared().Post([] { return 7; }).get(), 7);
  EXPECT_EQ(workers::WorkerPool::Shared().threads(), before);
}

TEST(QueryPublicPeers, AsksOnlyTheFirst64PeersAndKeepsTheirOrder) {
  std::vector<std::unique_ptr<FakeLobby>> lobbies;
  std::vector<DhtPeer> peers;
  for (int i = 0; i < 70; ++i) {
    // Instance ids 1000 to 1069 all differ, so no lobby can be dropped as a repeat of another.
    lobbies.push_back(
        std::make_unique<FakeLobby>("127.0.0.1", 0, Info("L" + std::to_string(i), 1000 + i)));
    peers.push_back({"127.0.0.1", lobbies.back()->port()});
  }
  const std::vector<netplay::LobbyInfo> found = QueryPublicPeers(peers, "");
  ASSERT_EQ(found.size(), 64u);
  // Entry i is compared with lobby i, so the results must follow the order of the peers, whatever
  // order the answers come in.
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(found[i].name, "L" + std::to_string(i));
    EXPECT_EQ(found[i].host_name, "Host of L" + std::to_string(i));
    EXPECT_EQ(found[i].address, "127.0.0.1");
    EXPECT_EQ(found[i].port, lobbies[i]->port());
  }
  // The last six lobbies could have answered too. Zero connections shows that the list is cut
  // before the asking, not after.
  for (int i = 64; i < 70; ++i) EXPECT_EQ(lobbies[i]->connections(), 0) << i;
  EXPECT_LE(workers::WorkerPool::Shared().threads(), 64u);
}

TEST(QueryPublicPeers, TheFirstLobbyOfAnInstanceWinsAndSilentOnesAreLeftOut) {
  FakeLobby first("127.0.0.1", 0, Info("first", 7));
  FakeLobby silent("127.0.0.1", 0, Info("silent", 8), true);
  FakeLobby other("127.0.0.1", 0, Info("other", 9));
  FakeLobby again("127.0.0.1", 0, Info("again", 7));
  // Five peers leave two lobbies: the silent one gives no answer, port 1 has no fake lobby behind
  // it, and "again" carries instance id 7 like "first", which comes earlier in the list.
  const std::vector<netplay::LobbyInfo> found = QueryPublicPeers({{"127.0.0.1", first.port()},
                                                                  {"127.0.0.1", silent.port()},
                                                                  {"127.0.0.1", 1},
                                                                  {"127.0.0.1", other.port()},
                                                                  {"127.0.0.1", again.port()}},
                                                                 "");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, "first");
  EXPECT_EQ(found[1].name, "other");
  // The connection proves that the silent lobby was asked and then dropped for want of an answer.
  EXPECT_EQ(silent.connections(), 1);
}

TEST(QueryPublicPeers, OurOwnPublicAddressIsRetriedOnLoopbackOnly) {
  // Bound to 127.0.0.1 alone: 127.0.0.2 and 127.0.0.3 refuse, as a router without loop-back
  // would.
  FakeLobby own("127.0.0.1", 0, Info("own", 1));
  FakeLobby elsewhere("127.0.0.1", 0, Info("elsewhere", 2));
  const std::vector<netplay::LobbyInfo> found =
      QueryPublicPeers({{"127.0.0.2", own.port()}, {"127.0.0.3", elsewhere.port()}}, "127.0.0.2");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "own");
  EXPECT_EQ(found[0].address, "127.0.0.1");
  EXPECT_EQ(elsewhere.connections(), 0);
}

TEST(FindPublicLobbies, UnreachableNetworkIsReported) {
  // The test environment's bootstrap (127.0.0.1:1) never passes the address filter: no traffic.
  std::string error = "stale";
  EXPECT_TRUE(FindPublicLobbies(error).empty());
  EXPECT_EQ(error, "couldn't reach the peer-to-peer network (is UDP blocked on this network?)");
}

TEST(PublicListingLine, FollowsTheStatus) {
  EXPECT_EQ(PublicListingLine({}), "Listing the game in Public games...");
  EXPECT_EQ(PublicListingLine({true, "100.64.2.1", ""}),
            "Listed in Public games: players who can reach your port can join.");
  EXPECT_EQ(PublicListingLine({false, "", "no node accepted the announcement"}),
            "Couldn't list the game publicly: no node accepted the announcement.");
}

TEST(PublicAnnouncer, UnreachableNetworkIsShownAndStopDoesNotWait) {
  auto announcer = StartPublicAnnouncer(27360);
  AnnouncerStatus status;
  // The announcer fails on its own thread, so the status is polled until an error shows, for at
  // most 500 x 10 ms = 5 s.
  for (int i = 0; i < 500 && status.error.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    status = announcer->GetStatus();
  }
  EXPECT_FALSE(status.listed);
  EXPECT_EQ(PublicListingLine(status),
            "Couldn't list the game publicly: couldn't reach the peer-to-peer network (is UDP "
            "blocked?).");
  announcer.reset();  // returns at once while the thread waits its 30 s
}

}  // namespace
}  // namespace reach
