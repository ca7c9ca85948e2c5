// The stand-in game in host mode, met by the same code a launcher and a remote player use.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "netplay/lobby/query_lobby.h"
#include "netplay/stream/client.h"
#include "platform/socket.h"
#include "tests/launcher/desktop.h"

namespace launcher_test {
namespace {

// Binding to port 0 makes the system pick an unused port, and LocalAddress reads back which one.
// The probe ends with the function, so the game can bind that number itself.
uint16_t FreePort() {
  platform::Socket probe =
      platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
  probe.Bind(*platform::SocketAddress::FromIp("127.0.0.1", 0));
  return probe.LocalAddress()->port();
}

TEST(StandInGameTest, HostsTheStreamAnswersAsPlayingAndEndsWithItsCode) {
  TempFolder folder;
  // The program runs from the temporary folder, where its settings are written below and its log
  // is read back at the end.
  std::filesystem::copy_file(std::string(std::getenv("QUINTORA_BIN")) + "/quintora",
                             folder.File("quintora"));
  const uint16_t port = FreePort();
  folder.Write("quintora.toml", "net_port = " + std::to_string(port) + "\nnet_name = \"Hostie\"\n");
  platform::SpawnOptions options;
  options.working_folder = folder.path();
  options.environment = {"DISPLAY="};  // no window: the way the online tests run it
  auto game = platform::SpawnProcess(
      folder.File("quintora"),
      {"--net_host", "--net_lobby=Ann's game", "--exit-after", "60", "--exit-code", "7"}, options,
      nullptr);
  ASSERT_TRUE(game);

  std::optional<netplay::LobbyInfo> info;
  // The game needs time to open its port, so the query is repeated until it answers; the condition
  // stores that answer in info for the checks below.
  ASSERT_TRUE(
      WaitFor([&] { return (info = netplay::QueryLobby("127.0.0.1", port, 1000)).has_value(); }));
  EXPECT_EQ(info->name, "Ann's game");
  EXPECT_EQ(info->host_name, "Hostie");
  EXPECT_TRUE(info->playing);
  EXPECT_EQ(info->players, 1);

  // Atomic because the callback may count on another thread while this one polls. Declared before
  // client, so that an early return destroys the client first.
  std::atomic<int> frames{0};
  netplay::ClientCallbacks callbacks;
  callbacks.on_frame = [&](const netplay::Frame&) { ++frames; };
  std::string error;
  auto client = netplay::Client::Connect("127.0.0.1", port, "Bob", 2, callbacks, &error);
  ASSERT_TRUE(client) << error;
  EXPECT_EQ(client->Seat(), 2);
  EXPECT_TRUE(WaitFor([&] { return frames >= 5; })) << "no moving picture";
  EXPECT_EQ(netplay::QueryLobby("127.0.0.1", port, 1000).value_or(netplay::LobbyInfo{}).players, 2);
  client.reset();

  // Asks for an end without forcing it. A killed process could not return the 7 given with
  // --exit-code.
  game->Terminate(false);
  EXPECT_EQ(game->Wait(20000), 7);
  const std::string log = folder.Read("logs/quintora.log");
  EXPECT_NE(log.find("start argv=[\"--net_host\",\"--net_lobby=Ann's game\""), std::string::npos)
      << log;
  EXPECT_NE(log.find("hosting on port " + std::to_string(port)), std::string::npos) << log;
}

}  // namespace
}  // namespace launcher_test
