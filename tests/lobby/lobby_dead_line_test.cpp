// Lines that go dead under a lobby, made to happen between network namespaces with nftables:
// a join to a port whose SYNs are dropped gives up in time, and a seat or a lobby whose peer
// vanished is noticed within seconds on both sides. Needs root; skips without it.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "netplay/lobby/connect_tcp.h"
#include "netplay/lobby/lobby_client.h"
#include "netplay/lobby/lobby_host.h"
#include "platform/clock.h"
#include "tests/lobby/lobby_test_support.h"
#include "tests/lobby/netns.h"

namespace netplay {
namespace {

using testing::Eventually;
using testing::HasLine;
using testing::RunTool;

// Runs fn on a thread inside the named namespace; sockets made there stay in it.
void InNamespace(const std::string& ns, const std::function<void()>& fn) {
  std::thread worker([&] {
    const int fd = open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << ns;
    ASSERT_EQ(setns(fd, CLONE_NEWNET), 0) << ns;
    close(fd);
    fn();
  });
  worker.join();
}

// nft commands, in the namespace ns, or in this process's when ns is empty.
bool Nft(const std::string& ns, const std::string& rules) {
  if (ns.empty()) return RunTool("nft", {rules}) == 0;
  return RunTool("ip", {"netns", "exec", ns, "nft", rules}) == 0;
}

TEST(DeadLine, AJoinToAPortThatDropsItsSynsGivesUpInAboutTenSeconds) {
  if (!testing::RunInOwnNetworkNamespace()) return;
  const uint16_t port = 27999;
  ASSERT_TRUE(Nft("",
                  "add table inet quiet; add chain inet quiet in { type filter hook input "
                  "priority 0; }; add rule inet quiet in tcp dport 27999 drop"));
  std::string error;
  JoinFailure failure = JoinFailure::kNone;
  const int64_t start = platform::MonotonicMillis();
  EXPECT_FALSE(ConnectLobby("127.0.0.1", port, "Bo", &error, &failure));
  const int64_t took = platform::MonotonicMillis() - start;
  EXPECT_EQ(error,
            "could not connect to 127.0.0.1 on port 27999 (the host may need to forward that port "
            "on their router)");
  EXPECT_EQ(failure, JoinFailure::kUnreachable);
  EXPECT_GE(took, kConnectLimitMs - 500);
  EXPECT_LT(took, kConnectLimitMs + 5000) << "the connect was not bounded";
}

// Two lobbies in one namespace, a joiner of each in the other; then every packet between the
// two is dropped. One pair stays idle, in the other both sides send a chat line that waits
// unacknowledged: keep-alive alone would stay silent for it.
TEST(DeadLine, ASeatAndALobbyWhosePeerVanishedAreNoticedWithinSeconds) {
  if (!testing::CanMakeNamespaces()) GTEST_SKIP() << "needs root to make network namespaces";
  testing::IsolatedLan lan;
  ASSERT_TRUE(lan.ok());
  std::unique_ptr<LobbyHost> idle_host, busy_host;
  InNamespace(lan.a(), [&] {
    idle_host = testing::OpenHost("Idle", "Ana");
    busy_host = testing::OpenHost("Busy", "Ada");
  });
  ASSERT_TRUE(idle_host && busy_host);
  std::unique_ptr<LobbyClient> idle_joiner, busy_joiner;
  std::string error;
  InNamespace(lan.b(), [&] {
    idle_joiner = ConnectLobby("10.213.7.1", idle_host->Port(), "Bo", &error);
    busy_joiner = ConnectLobby("10.213.7.1", busy_host->Port(), "Cy", &error);
  });
  ASSERT_TRUE(idle_joiner && busy_joiner) << error;
  ASSERT_TRUE(Eventually([&] {
    return idle_host->GetState().seated[1] && busy_host->GetState().seated[1] &&
           HasLine(busy_joiner->GetChat(), "Cy joined.");
  }));

  ASSERT_TRUE(Nft(lan.a(),
                  "add table inet cut; "
                  "add chain inet cut in { type filter hook input priority 0; }; "
                  "add chain inet cut out { type filter hook output priority 0; }; "
                  "add rule inet cut in ip saddr 10.213.7.2 drop; "
                  "add rule inet cut out ip daddr 10.213.7.2 drop"));
  busy_host->Say("anyone there?");
  busy_joiner->Say("hello?");

  const int64_t start = platform::MonotonicMillis();
  std::vector<std::string> missing = {"idle seat", "busy seat", "idle lobby", "busy lobby"};
  while (!missing.empty() && platform::MonotonicMillis() - start < 60000) {
    std::erase_if(missing, [&](const std::string& what) {
      if (what == "idle seat") return !idle_host->GetState().seated[1];
      if (what == "busy seat") return !busy_host->GetState().seated[1];
      LobbyClient& c = what == "idle lobby" ? *idle_joiner : *busy_joiner;
      return c.GetStatus() == LobbyStatus::kClosed;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const int64_t took = platform::MonotonicMillis() - start;
  EXPECT_TRUE(missing.empty()) << "still there after a minute: " << missing.front();
  // About the dead-peer time with room for a slow machine; the system's own keep-alive would
  // take two hours.
  EXPECT_LT(took, kDeadPeerMs + 10000);
  std::string message;
  idle_joiner->GetStatus(&message);
  EXPECT_EQ(message, "The host closed the lobby.");
  EXPECT_TRUE(HasLine(idle_host->GetChat(), "Bo left."));
  EXPECT_TRUE(HasLine(busy_host->GetChat(), "Cy left."));
  // The hosts and joiners close their sockets in the namespaces, which go with the fixture.
  idle_joiner.reset();
  busy_joiner.reset();
  idle_host.reset();
  busy_host.reset();
}

}  // namespace
}  // namespace netplay
