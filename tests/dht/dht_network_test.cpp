// Our DHT client against a private network of real libtorrent nodes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "reach/dht/dht_lookup.h"
#include "tests/dht/private_dht.h"

namespace netplay {
namespace {

constexpr char kHashHex[] = "c0ffee00112233445566778899aabbccddeeff00";

std::string HashBytes() {
  std::string out;
  for (int i = 0; i < 40; i += 2)
    out.push_back(static_cast<char>(std::stoi(std::string(kHashHex + i, 2), nullptr, 16)));
  return out;
}

class DhtNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = testing::NamespacesUnavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    std::string error;
    dht_ = testing::PrivateDht::Start(24, {{"100.64.2.1"}}, &error);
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
  std::string error;
  const std::string out_file = dht_->folder() + "/netcheck.out";
  auto child = testing::SpawnInNamespace(
      dht_->ClientNamespace(0), "/bin/sh",
      {"-c", std::string(std::getenv("QUINTORA_BIN")) + "/netcheck dht-lookup " + kHashHex +
                 " --announce 4242 --budget 8000 > " + out_file},
      {"QUINTORA_DHT_BOOTSTRAP=" + dht_->Bootstrap()}, &error);
  ASSERT_TRUE(child) << error;
  ASSERT_EQ(child->Wait(30000), 0);
  std::ifstream in(out_file);
  std::stringstream text;
  text << in.rdbuf();
  const std::string out = text.str();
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

}  // namespace
}  // namespace netplay
