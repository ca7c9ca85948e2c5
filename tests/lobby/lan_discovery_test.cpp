// LAN search and its responder. Searching broadcasts, so every case runs inside network
// namespaces of its own.
#include <gtest/gtest.h>

#include <algorithm>

#include "netplay/lobby/discovery_responder.h"
#include "netplay/lobby/join_code.h"
#include "netplay/lobby/lan_datagrams.h"
#include "netplay/lobby/lobby_protocol.h"
#include "netplay/lobby/search_lan.h"
#include "platform/clock.h"
#include "platform/socket.h"
#include "tests/lobby/netns.h"

namespace netplay {
namespace {

using testing::IsolatedLan;
using testing::NetcheckIn;

// Opens a responder whose callback describes a fixed lobby. The callback holds its own copies of
// name and port, so it doesn't depend on this function's parameters once the function has
// returned.
std::unique_ptr<DiscoveryResponder> Responder(const std::string& name, uint16_t port) {
  auto responder = CreateDiscoveryResponder([name, port] {
    LobbyInfo info;
    info.name = name;
    info.host_name = "Ana";
    info.port = port;
    info.players = 2;
    return info;
  });
  // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that returns
  // a value. A failed open therefore still hands a null pointer to the caller.
  EXPECT_TRUE(responder);
  return responder;
}

// Sends one datagram to the responder on loopback; the answer, or empty after 500 ms.
std::vector<uint8_t> Ask(const std::vector<uint8_t>& datagram) {
  auto socket =
      platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kDatagram);
  socket.SendTo(datagram.data(), datagram.size(),
                platform::SocketAddress::FromIpv4(0x7F000001, DefaultLobbyPort));
  std::vector<uint8_t> answer(2048);
  // A timeout and a failed wait both give an empty answer, so callers can't tell them apart. Each
  // query that is meant to stay unanswered costs the full 500 ms.
  if (socket.WaitReadable(500) != 1) return {};
  const long n = socket.ReceiveFrom(answer.data(), answer.size(), nullptr);
  answer.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return answer;
}

// Builds a datagram of exactly size bytes: the query magic, then filler. A size below
// kLanMagicSize would cut the magic itself short.
std::vector<uint8_t> Query(size_t size, uint8_t filler) {
  std::vector<uint8_t> q(kLanQueryMagic, kLanQueryMagic + kLanMagicSize);
  q.resize(size, filler);
  return q;
}

// Probes both sides of each limit: 9 and 65 bytes must be met with silence, 10 and 64 with an
// answer. The silent cases run first against the same responder that answers afterwards, which
// shows that it was working all along.
TEST(LanDiscovery, ResponderAnswersQueriesOfTenBytesOrMoreUpTo64) {
  if (!testing::RunInOwnNetworkNamespace()) return;
  auto responder = Responder("Answering", 4000);
  EXPECT_TRUE(Ask(Query(9, 1)).empty());
  EXPECT_TRUE(Ask(Query(65, 0)).empty());
  std::vector<uint8_t> wrong = Query(10, 0);
  // Ten bytes is an accepted length, so only the changed byte can explain the silence.
  wrong[5] = '!';
  EXPECT_TRUE(Ask(wrong).empty());
  for (size_t size : {10u, 64u}) {
    const std::vector<uint8_t> answer = Ask(Query(size, 0xEE));  // version bytes not checked
    // This has to be a fatal check: for an answer shorter than the magic, the size subtraction in
    // the next statement would wrap round to a huge length.
    ASSERT_TRUE(StartsWithMagic(answer.data(), answer.size(), kLanAnswerMagic)) << size;
    auto info = DecodeLobbyInfoBlob(answer.data() + kLanMagicSize, answer.size() - kLanMagicSize);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, "Answering");
    EXPECT_EQ(info->port, 4000);
    // The callback in Responder leaves instance_id alone, yet the answer has to carry this
    // process's id. Test and responder share one process, so the two values can be compared
    // directly.
    EXPECT_EQ(info->instance_id, ProcessInstanceId());
  }
}

TEST(LanDiscovery, FindsALobbyOnThisComputerThroughLoopback) {
  if (!testing::RunInOwnNetworkNamespace()) return;
  auto responder = Responder("Here", 4100);
  const auto found = SearchLan(300);
  ASSERT_EQ(found.size(), 1u);
  // The callback sets no address either, so this one has to come from the search itself.
  EXPECT_EQ(found[0].address, "127.0.0.1");
  EXPECT_EQ(found[0].port, 4100);
  EXPECT_EQ(found[0].name, "Here");
  EXPECT_EQ(found[0].players, 2);
}

TEST(LanDiscovery, NoAnswerGivesAnEmptyListAfterTheLimit) {
  if (!testing::RunInOwnNetworkNamespace()) return;
  const int64_t start = platform::MonotonicMillis();
  EXPECT_TRUE(SearchLan(700).empty());
  // The duration is only printed. No bound is asserted on it, so a slow machine can't fail the
  // test here.
  std::printf("empty search took %lld ms\n",
              static_cast<long long>(platform::MonotonicMillis() - start));
}

TEST(LanDiscovery, SecondResponderOnThePortStillBinds) {
  if (!testing::RunInOwnNetworkNamespace()) return;
  // The first responder stays alive while the second opens, so both really hold the port at the
  // same time.
  auto first = Responder("One", 1);
  auto second = Responder("Two", 2);  // two launchers on one computer share the UDP port
  EXPECT_TRUE(first && second);
}

TEST(LanDiscovery, TargetsAreDirectedBroadcastsThenLimitedThenLoopback) {
  if (!testing::RunInOwnNetworkNamespace()) return;
  // Only loopback is up here: no adapter adds a target.
  EXPECT_EQ(LanSearchTargets(), (std::vector<uint32_t>{0xFFFFFFFF, 0x7F000001}));
  // Skipping only here keeps the loopback check above in force on machines without the tool.
  if (platform::FindOnPath("ip").empty()) {
    GTEST_SKIP() << "the adapters' part needs ip to add a veth pair, which a Windows program "
                    "cannot run";
  }
  const std::string dummy = "qd" + testing::RandomSuffix(), peer = "qe" + testing::RandomSuffix();
  ASSERT_EQ(testing::RunTool("ip", {"link", "add", dummy, "type", "veth", "peer", "name", peer}),
            0);
  // One end of a veth pair has a carrier only while the other end is up too, so both are raised,
  // although only this one gets addresses.
  ASSERT_EQ(testing::RunTool("ip", {"link", "set", dummy, "up"}), 0);
  ASSERT_EQ(testing::RunTool("ip", {"link", "set", peer, "up"}), 0);
  for (const char* address : {"10.1.2.3/24", "10.9.0.1/31", "10.9.1.1/32", "172.16.5.6/12"}) {
    ASSERT_EQ(testing::RunTool("ip", {"addr", "add", address, "dev", dummy}), 0);
  }
  std::vector<uint32_t> targets = LanSearchTargets();
  // Guards the unsigned size() - 2 below, which would wrap round on a shorter list.
  ASSERT_GE(targets.size(), 2u);
  EXPECT_EQ(targets[targets.size() - 2], 0xFFFFFFFFu);
  EXPECT_EQ(targets.back(), 0x7F000001u);
  // With the two fixed targets checked and removed, only the adapters' broadcasts are left. They
  // are sorted because the test doesn't depend on the order in which addresses are listed.
  targets.resize(targets.size() - 2);
  std::sort(targets.begin(), targets.end());
  // /31 and /32 add nothing.
  EXPECT_EQ(targets, (std::vector<uint32_t>{0x0A0102FF, 0xAC1FFFFF}));
}

// Two computers on one network, as namespaces joined by a veth pair; lobbies run as netcheck
// processes, each with its own instance id.
class TwoComputers : public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running, so the bodies can use lan_ without
  // checking it.
  void SetUp() override {
    if (platform::FindOnPath("ip").empty()) {
      GTEST_SKIP() << "needs two named network namespaces joined by a veth pair, which only a "
                      "Linux program makes (ip netns)";
    }
    if (!testing::CanMakeNamespaces()) GTEST_SKIP() << "needs root to make network namespaces";
    lan_ = std::make_unique<IsolatedLan>();
    if (!lan_->ok()) GTEST_SKIP() << "could not make two named network namespaces (ip netns)";
  }
  // Starts a lobby in the namespace ns and returns once it has reported its port, so a search,
  // query or join started afterwards finds it listening.
  std::unique_ptr<NetcheckIn> Host(const std::string& ns, const std::string& port,
                                   const std::string& name, const std::string& player,
                                   bool with_input = true) {
    auto host = std::make_unique<NetcheckIn>(
        ns,
        std::vector<std::string>{"lobby-host", "--port", port, "--name", name, "--player", player},
        with_input);
    EXPECT_TRUE(host->WaitFor("Lobby open on port " + port)) << host->Output();
    return host;
  }
  // As a member of the fixture this outlives the netcheck processes, which are locals of the test
  // bodies, so they are gone before the namespaces are.
  std::unique_ptr<IsolatedLan> lan_;
};

// Splits netcheck's output into lines and each line at its tabs. The newline at the end adds no
// row, an empty line gives a row without fields, and an empty last cell is dropped.
std::vector<std::vector<std::string>> Rows(const std::string& output) {
  std::vector<std::vector<std::string>> rows;
  std::stringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::stringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
    rows.push_back(fields);
  }
  return rows;
}

TEST_F(TwoComputers, SearchFindsEveryLobbyOnceUnderItsNetworkAddress) {
  auto alpha = Host(lan_->a(), "4001", "Alpha", "Ana");
  auto beta = Host(lan_->b(), "4002", "Beta", "Bo");  // on the searching computer itself
  // Without input: the end of stdin leaves the lobby open.
  auto gamma = Host(lan_->b(), "4003", "Gamma", "Cy", false);
  NetcheckIn search(lan_->b(), {"lan-search", "--limit", "700"});
  ASSERT_EQ(search.Wait(), 0) << search.Output();
  auto rows = Rows(search.Output());
  // Orders the rows by port, since answers may arrive in any order. Comparing as text works
  // because all the ports have four digits. A row with fewer than two fields makes at() throw.
  std::sort(rows.begin(), rows.end(),
            [](const auto& x, const auto& y) { return x.at(1) < y.at(1); });
  ASSERT_EQ(rows.size(), 3u) << search.Output();
  const std::vector<std::string> expected[] = {
      {"10.213.7.1", "4001", "Alpha", "Hosted by Ana  |  1 of 4 players  |  In the lobby"},
      {"10.213.7.2", "4002", "Beta", "Hosted by Bo  |  1 of 4 players  |  In the lobby"},
      {"10.213.7.2", "4003", "Gamma", "Hosted by Cy  |  1 of 4 players  |  In the lobby"},
  };
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(rows[i].size(), 5u);
    EXPECT_EQ(std::vector<std::string>(rows[i].begin(), rows[i].begin() + 4), expected[i]);
    // The fifth column is the instance id, written as eight uppercase hex digits.
    EXPECT_EQ(rows[i][4].size(), 8u);
    EXPECT_EQ(rows[i][4].find_first_not_of("0123456789ABCDEF"), std::string::npos);
  }
  // Beta and Gamma share an address, but they are separate processes, so their ids must differ.
  EXPECT_NE(rows[1][4], rows[2][4]);
}

TEST_F(TwoComputers, JoinByCodeChatReadyAndStartWithNetcheck) {
  auto host = Host(lan_->a(), "4001", "Alpha", "Ana");
  NetcheckIn query(lan_->b(), {"lobby-query", "10.213.7.1:4001"});
  ASSERT_EQ(query.Wait(), 0);
  const auto row = Rows(query.Output());
  ASSERT_EQ(row.size(), 1u);
  EXPECT_EQ(std::vector<std::string>(row[0].begin(), row[0].begin() + 3),
            (std::vector<std::string>{"10.213.7.1", "4001", "Alpha"}));
  NetcheckIn nobody(lan_->b(), {"lobby-query", "10.213.7.1:4999", "--timeout", "300"});
  EXPECT_EQ(nobody.Wait(), 1);
  EXPECT_EQ(nobody.Output(), "no answer\n");

  NetcheckIn make_code(lan_->b(), {"join-code", "10.213.7.1", "4001"});
  ASSERT_EQ(make_code.Wait(), 0);
  // The expected code is worked out in the test process and compared with the tool's. Feeding it
  // back in below checks the opposite direction.
  const std::string code = MakeJoinCode("10.213.7.1", 4001);
  EXPECT_EQ(make_code.Output(), code + "\n");
  NetcheckIn read_code(lan_->b(), {"join-code", code});
  ASSERT_EQ(read_code.Wait(), 0);
  EXPECT_EQ(read_code.Output(), "10.213.7.1 4001\n");
  NetcheckIn bad_code(lan_->b(), {"join-code", "8ZZZZ-ZZZZZ"});
  EXPECT_EQ(bad_code.Wait(), 1);
  NetcheckIn bo(lan_->b(), {"lobby-join", code, "--name", "Bo", "--ready", "--say", "hello"}, true);
  ASSERT_TRUE(bo.WaitFor("Joined as seat 1")) << bo.Output();
  EXPECT_TRUE(host->WaitFor("Chat Bo: hello")) << host->Output();
  EXPECT_TRUE(host->WaitFor("seat 1 Bo (ready)")) << host->Output();
  NetcheckIn cy(lan_->b(), {"lobby-join", "10.213.7.1:4001", "--name", "Cy"}, true);
  ASSERT_TRUE(cy.WaitFor("Joined as seat 2")) << cy.Output();
  host->Send("say welcome");
  EXPECT_TRUE(bo.WaitFor("Chat Ana: welcome")) << bo.Output();
  // Input lines are handled in order, so the chat line goes out before the joiner leaves. Leaving
  // of one's own accord exits with 0, unlike being kicked, which exits with 1.
  cy.Send("say bye");
  cy.Send("leave");
  EXPECT_EQ(cy.Wait(), 0);
  // Lines from the lobby itself have no sender, hence "Chat:" without a name.
  EXPECT_TRUE(host->WaitFor("Chat: Cy left.")) << host->Output();
  host->Send("start");
  EXPECT_EQ(host->Wait(), 0);
  EXPECT_EQ(bo.Wait(), 0);
  // Both processes have exited by now, so these checks look at what was printed before the end.
  EXPECT_TRUE(host->WaitFor("Game starting"));
  EXPECT_TRUE(bo.WaitFor("Game starting: seat 1")) << bo.Output();
}

TEST_F(TwoComputers, NetcheckFailures) {
  auto host = Host(lan_->a(), "4001", "Alpha", "Ana");
  // Runs in the same namespace as the first host. In the other one the port would be free and the
  // lobby would open.
  NetcheckIn second(lan_->a(), {"lobby-host", "--port", "4001"});
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_TRUE(second.WaitFor(
      "Couldn't open the lobby: could not listen on port 4001 (is another game or lobby using "
      "it?)."))
      << second.Output();
  // The computer is reachable but has no lobby on 4002, so this tests a refused connection and not
  // a missing host.
  NetcheckIn refused(lan_->b(), {"lobby-join", "10.213.7.1:4002"});
  EXPECT_EQ(refused.Wait(), 1);
  EXPECT_EQ(refused.Output(),
            "Couldn't join: could not connect to 10.213.7.1 on port 4002 (the host may need to "
            "forward that port on their router).\n");
  NetcheckIn bo(lan_->b(), {"lobby-join", "10.213.7.1:4001", "--name", "Bo"}, true);
  ASSERT_TRUE(bo.WaitFor("Joined as seat 1"));
  host->Send("kick 1");
  EXPECT_EQ(bo.Wait(), 1);
  EXPECT_TRUE(bo.WaitFor("The host removed you from the lobby.")) << bo.Output();
  host->Stop();
  EXPECT_EQ(host->Wait(), 0);  // SIGTERM closes the lobby cleanly
}

}  // namespace
}  // namespace netplay
