// Our DHT client against a private network of real libtorrent nodes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "netplay/lobby/lobby_host.h"
#include "netplay/lobby/lobby_info.h"
#include "netplay/lobby/lobby_protocol.h"
#include "netplay/wire/frame.h"
#include "platform/clock.h"
#include "platform/socket.h"
#include "reach/dht/dht_lookup.h"
#include "reach/dht/find_public_lobbies.h"
#include "reach/dht/public_announcer.h"
#include "tests/dht/private_dht.h"

namespace reach {
namespace {

constexpr char kHashHex[] = "c0ffee00112233445566778899aabbccddeeff00";
constexpr char kPublicHex[] = "3fb3c4878dd337831b862cf835be3fd5645b6b07";

std::string HashBytes() {
  std::string out;
  for (int i = 0; i < 40; i += 2)
    out.push_back(static_cast<char>(std::stoi(std::string(kHashHex + i, 2), nullptr, 16)));
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a netcheck subcommand in a namespace and returns what it printed.
std::string Netcheck(const std::string& ns, const std::string& args, const std::string& bootstrap,
                     const std::string& out_file, int expected_exit = 0) {
  std::string error;
  auto child = testing::SpawnInNamespace(
      ns, "/bin/sh",
      {"-c", std::string(std::getenv("QUINTORA_BIN")) + "/netcheck " + args + " > " + out_file},
      {"QUINTORA_DHT_BOOTSTRAP=" + bootstrap}, &error);
  EXPECT_TRUE(child) << error;
  if (!child) return "";
  EXPECT_EQ(child->Wait(60000), expected_exit) << args;
  return ReadFile(out_file);
}

class DhtNetworkTest : public ::testing::Test {
 protected:
  // Client namespaces: 0 holds 100.64.2.1 and .2, 1 holds 100.64.3.1.
  void SetUp() override {
    const std::string why = testing::NamespacesUnavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    std::string error;
    dht_ = testing::PrivateDht::Start(24, {{"100.64.2.1", "100.64.2.2"}, {"100.64.3.1"}}, &error);
    ASSERT_TRUE(dht_) << error;
    ::setenv("QUINTORA_DHT_BOOTSTRAP", dht_->Bootstrap().c_str(), 1);
  }

  // Polls a control command until its answer contains the text.
  bool WaitForControl(const std::string& command, const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (dht_->Control(command).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  std::unique_ptr<testing::PrivateDht> dht_;
};

TEST_F(DhtNetworkTest, NetcheckAnnouncementIsStoredAndFoundByLibtorrent) {
  const std::string out =
      Netcheck(dht_->ClientNamespace(0), std::string("dht-lookup ") + kHashHex + " --announce 4242",
               dht_->Bootstrap(), dht_->folder() + "/lookup.out");
  EXPECT_NE(out.find("external address 100.64.2.1\n"), std::string::npos) << out;
  int responded = 0, announced = 0;
  ASSERT_EQ(std::sscanf(out.c_str(), "responded %d\nannounced %d", &responded, &announced), 2)
      << out;
  EXPECT_GE(responded, 8);
  EXPECT_GE(announced, 1);
  EXPECT_NE(out.find("queries "), std::string::npos);
  // libtorrent stored us, and its own lookup finds us.
  EXPECT_TRUE(WaitForControl("announces", "\"100.64.2.1\", 4242"));
  EXPECT_NE(
      dht_->Control(std::string("get_peers ") + kHashHex + " 20").find("[\"100.64.2.1\", 4242]"),
      std::string::npos);
}

TEST_F(DhtNetworkTest, FindsAPeerThatLibtorrentAnnounced) {
  ASSERT_NE(dht_->Control(std::string("announce ") + kHashHex + " 3").find("100.64.1.4"),
            std::string::npos);
  ASSERT_TRUE(WaitForControl("announces", "\"100.64.1.4\", 6881"));
  DhtLookupResult r;
  testing::RunInNamespace(dht_->ClientNamespace(0), [&] { r = DhtLookup(HashBytes(), 0, 8000); });
  EXPECT_GE(r.responded, 8);
  EXPECT_EQ(r.announced, 0);
  EXPECT_EQ(r.external_address, "100.64.2.1");
  EXPECT_NE(std::find(r.peers.begin(), r.peers.end(), DhtPeer{"100.64.1.4", 6881}), r.peers.end());
}

TEST_F(DhtNetworkTest, AnnouncedLobbyIsListedOnceThoughSeenUnderTwoAddresses) {
  std::unique_ptr<netplay::LobbyHost> lobby;
  std::unique_ptr<PublicAnnouncer> announcer;
  std::string error;
  testing::RunInNamespace(dht_->ClientNamespace(0), [&] {
    lobby = netplay::CreateLobbyHost(0, "Public test", "Ana", &error);
    if (lobby) announcer = StartPublicAnnouncer(lobby->Port());
  });
  ASSERT_TRUE(lobby) << error;
  const std::string port = std::to_string(lobby->Port());
  AnnouncerStatus status;
  for (int i = 0; i < 600 && status.error.empty() && !status.listed; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    status = announcer->GetStatus();
  }
  ASSERT_TRUE(status.listed) << status.error;
  EXPECT_EQ(status.external_address, "100.64.2.1");

  // The same lobby announced again from its second address.
  auto second = testing::SpawnInNamespace(dht_->ClientNamespace(0), "/usr/bin/python3",
                                          {testing::DhtScriptFolder() + "/dht_announce.py",
                                           "100.64.2.2", dht_->Bootstrap(), kPublicHex, port},
                                          {}, &error);
  ASSERT_TRUE(second) << error;
  ASSERT_EQ(second->Wait(30000), 0);
  const std::string listed = dht_->Control(std::string("get_peers ") + kPublicHex + " 20");
  ASSERT_NE(listed.find("[\"100.64.2.1\", " + port + "]"), std::string::npos) << listed;
  ASSERT_NE(listed.find("[\"100.64.2.2\", " + port + "]"), std::string::npos) << listed;

  std::vector<netplay::LobbyInfo> found;
  testing::RunInNamespace(dht_->ClientNamespace(1), [&] { found = FindPublicLobbies(error); });
  EXPECT_EQ(error, "");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "Public test");
  EXPECT_EQ(found[0].host_name, "Ana");
  EXPECT_EQ(found[0].port, lobby->Port());
  EXPECT_TRUE(found[0].address == "100.64.2.1" || found[0].address == "100.64.2.2")
      << found[0].address;

  const std::string rows = Netcheck(dht_->ClientNamespace(1), "public-search", dht_->Bootstrap(),
                                    dht_->folder() + "/search.out");
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 1) << rows;
  char id[9];
  std::snprintf(id, sizeof id, "%08X", netplay::ProcessInstanceId());
  EXPECT_NE(
      rows.find("\t" + port + "\tPublic test\tHosted by Ana  |  1 of 4 players  |  In the lobby\t" +
                id + "\n"),
      std::string::npos)
      << rows;
  announcer->Stop();
}

// Answers every information query a byte at a time, one byte a second, as a hostile or broken
// peer on the public list might.
class TricklingPort {
 public:
  explicit TricklingPort(const std::string& ip) {
    listener_ =
        platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
    EXPECT_TRUE(listener_.Bind(*platform::SocketAddress::FromIp(ip, 0)) && listener_.Listen(8));
    port_ = listener_.LocalAddress()->port();
    thread_ = std::thread([this] {
      netplay::LobbyInfo info;
      info.port = port_;
      info.name = "Trickler";
      const std::vector<uint8_t> blob = netplay::EncodeLobbyInfoBlob(info);
      const std::vector<uint8_t> reply =
          netplay::EncodeFrame(netplay::kInfoReply, blob.data(), blob.size());
      std::vector<platform::Socket> open;
      while (!stop_ && listener_.WaitReadable(100) >= 0) {
        if (listener_.WaitReadable(0) == 1) open.push_back(listener_.Accept());
        for (auto& c : open) netplay::SendAll(c, &reply[sent_ % reply.size()], 1);
        ++sent_;
        for (int i = 0; i < 10 && !stop_; ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
      }
    });
  }
  ~TricklingPort() {
    stop_ = true;
    listener_.Shutdown();
    thread_.join();
  }
  uint16_t port() const { return port_; }

 private:
  platform::Socket listener_;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  size_t sent_ = 0;
  std::thread thread_;
};

TEST_F(DhtNetworkTest, ATricklingPeerDoesNotHoldUpTheSearch) {
  std::unique_ptr<netplay::LobbyHost> lobby;
  std::unique_ptr<TricklingPort> trickler;
  std::string error;
  testing::RunInNamespace(dht_->ClientNamespace(0), [&] {
    lobby = netplay::CreateLobbyHost(0, "Real lobby", "Ana", &error);
    trickler = std::make_unique<TricklingPort>("100.64.2.2");
  });
  ASSERT_TRUE(lobby) << error;
  const std::pair<const char*, uint16_t> listings[] = {{"100.64.2.1", lobby->Port()},
                                                       {"100.64.2.2", trickler->port()}};
  for (const auto& [ip, port] : listings) {
    auto announce = testing::SpawnInNamespace(dht_->ClientNamespace(0), "/usr/bin/python3",
                                              {testing::DhtScriptFolder() + "/dht_announce.py", ip,
                                               dht_->Bootstrap(), kPublicHex, std::to_string(port)},
                                              {}, &error);
    ASSERT_TRUE(announce) << error;
    ASSERT_EQ(announce->Wait(30000), 0);
  }
  std::vector<netplay::LobbyInfo> found;
  const int64_t start = platform::MonotonicMillis();
  testing::RunInNamespace(dht_->ClientNamespace(1), [&] { found = FindPublicLobbies(error); });
  const int64_t took = platform::MonotonicMillis() - start;
  EXPECT_EQ(error, "");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "Real lobby");
  // The lookup's own budget and one query's limit, with room for a slow machine; the trickler
  // alone would take half a minute to answer.
  EXPECT_LT(took, 8000 + 2500 + 3000) << "the search waited on the trickling peer";
}

TEST_F(DhtNetworkTest, NetcheckAnnouncerPrintsTheListingLine) {
  const std::string out_file = dht_->folder() + "/announce.out";
  std::string error;
  auto child =
      testing::SpawnInNamespace(dht_->ClientNamespace(0), "/bin/sh",
                                {"-c", "exec " + std::string(std::getenv("QUINTORA_BIN")) +
                                           "/netcheck public-announce --port 5555 > " + out_file},
                                {"QUINTORA_DHT_BOOTSTRAP=" + dht_->Bootstrap()}, &error);
  ASSERT_TRUE(child) << error;
  const char* listed = "Listed in Public games: players who can reach your port can join.";
  for (int i = 0; i < 600 && ReadFile(out_file).find(listed) == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  child->Terminate(false);
  EXPECT_EQ(child->Wait(10000), 0);
  // The command prints the line whenever it changes as it polls; on a busy machine the first
  // announcement can be acknowledged before the first poll, and then only the final line shows.
  const std::string printed = ReadFile(out_file);
  EXPECT_TRUE(printed == std::string("Listing the game in Public games...\n") + listed + "\n" ||
              printed == std::string(listed) + "\n")
      << printed;
  EXPECT_TRUE(WaitForControl("announces", "\"100.64.2.1\", 5555"));
}

}  // namespace
}  // namespace reach
