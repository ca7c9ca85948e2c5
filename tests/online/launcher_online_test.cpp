// The launcher's online actions and per-frame work, drawn in real user-interface frames without
// a window: opening and leaving a lobby, joins and their three outcomes, and both sides of the
// start. The programs a start asks for are missing from the launcher's folder, so the launcher
// reports them as it would on a player's computer. Each case runs in a network namespace of its
// own, since the pages search the network and an open lobby asks the router.
#include <gtest/gtest.h>
#include <imgui.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "launcher/launcher.h"
#include "launcher/pages/page_keys.h"
#include "launcher/stop_background_work.h"
#include "netplay/lobby/search_lan.h"
#include "netplay/stream/host.h"
#include "platform/clock.h"
#include "platform/socket.h"
#include "reach/upnp/router_lane.h"
#include "reach/upnp/router_port.h"
#include "tests/launcher/temp_folder.h"
#include "tests/lobby/netns.h"
#include "workers/worker_pool.h"

namespace launcher {
namespace {

class LauncherOnline : public ::testing::Test {
 protected:
  LauncherOnline() : app_(folder_.path()) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = {960, 620};
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    app_.settings.net_name = "Ana";
    app_.settings.page = kPagePlay;  // no searches unless a case asks for the Join page
  }
  ~LauncherOnline() override {
    app_.LeaveLobby();
    ImGui::DestroyContext();
  }

  void Frame() {
    ImGui::GetIO().DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    app_.DrawPages();
    ImGui::Render();
  }
  // Draws frames until done() holds; false after 10 s (only to end a hang).
  template <typename Done>
  bool FramesUntil(Done done) {
    for (int i = 0; i < 1000; ++i) {
      Frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  launcher_test::TempFolder folder_;
  Launcher app_;
};

uint16_t FreeLoopbackPort() {
  auto socket =
      platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
  socket.Bind(*platform::SocketAddress::FromIp("127.0.0.1", 0));
  return socket.LocalAddress()->port();
}

TEST_F(LauncherOnline, ABusyPortKeepsTheHostPage) {
  if (!netplay::testing::RunInOwnNetworkNamespace()) return;
  std::string error;
  auto other = netplay::CreateLobbyHost(0, "Other", "Bo", &error);
  ASSERT_TRUE(other) << error;
  app_.settings.net_port = other->Port();
  app_.settings.page = kPageHostOnline;
  app_.OpenLobby();
  EXPECT_FALSE(app_.online.host);
  EXPECT_FALSE(app_.online.responder);
  EXPECT_FALSE(app_.online.announcer);
  EXPECT_EQ(app_.notice.text.rfind("Couldn't open the lobby: ", 0), 0u) << app_.notice.text;
  EXPECT_EQ(app_.notice.text.back(), '.');
  EXPECT_TRUE(app_.notice.error);
  Frame();  // the Host page draws again
}

TEST_F(LauncherOnline, JoinsALobbyAndStartsTheClientWhenTheGameStarts) {
  if (!netplay::testing::RunInOwnNetworkNamespace()) return;
  std::string error;
  auto host = netplay::CreateLobbyHost(0, "Bo's game", "Bo", &error);
  ASSERT_TRUE(host) << error;
  app_.StartJoin("127.0.0.1", host->Port());
  EXPECT_TRUE(app_.PagesLocked()) << "a running join locks the pages";
  ASSERT_TRUE(FramesUntil([&] { return app_.online.client != nullptr; }));
  EXPECT_EQ(app_.online.joined.host, "127.0.0.1");
  EXPECT_EQ(app_.online.joined.port, host->Port());
  EXPECT_TRUE(host->GetState().seated[1]);
  app_.settings.page = kPageJoinOnline;  // the lobby screen takes the Join page's place
  app_.online.ready = true;
  Frame();

  // The host starts; the joiner's next frames drop the client and start quintora_net.
  auto start = std::async(std::launch::async, [&] { host->StartGame(); });
  ASSERT_TRUE(FramesUntil([&] { return app_.online.client == nullptr; }));
  start.wait();
  EXPECT_FALSE(app_.online.ready);
  EXPECT_EQ(app_.notice.text.rfind("Couldn't start quintora_net", 0), 0u) << app_.notice.text;
  EXPECT_FALSE(app_.PagesLocked());
}

TEST_F(LauncherOnline, FailedJoinSaysWhyAndARunningGameStartsTheClientAtOnce) {
  if (!netplay::testing::RunInOwnNetworkNamespace()) return;
  const uint16_t closed = FreeLoopbackPort();
  app_.StartJoin("127.0.0.1", closed);
  ASSERT_TRUE(FramesUntil([&] { return !app_.online.join.Running(); }));
  EXPECT_FALSE(app_.online.client);
  EXPECT_EQ(app_.notice.text.rfind("Couldn't join: ", 0), 0u) << app_.notice.text;

  // A port that runs the game refuses with "in game": no notice about joining, the client starts
  // (and, missing here, says so).
  std::string error;
  const uint16_t game_port = FreeLoopbackPort();
  auto game = netplay::Host::Start(game_port, "Bo", &error);
  ASSERT_TRUE(game) << error;
  app_.StartJoin("127.0.0.1", game_port);
  EXPECT_EQ(app_.notice.text, "") << "a new join clears the last failure";
  app_.StartJoin("127.0.0.1", closed);  // ignored: a join is running
  ASSERT_TRUE(FramesUntil([&] { return !app_.online.join.Running(); }));
  EXPECT_FALSE(app_.online.client);
  EXPECT_EQ(app_.notice.text.rfind("Couldn't start quintora_net", 0), 0u) << app_.notice.text;
}

TEST_F(LauncherOnline, RemovedJoinerIsToldWhy) {
  if (!netplay::testing::RunInOwnNetworkNamespace()) return;
  std::string error;
  auto host = netplay::CreateLobbyHost(0, "Bo's game", "Bo", &error);
  ASSERT_TRUE(host) << error;
  app_.StartJoin("127.0.0.1", host->Port());
  ASSERT_TRUE(FramesUntil([&] { return app_.online.client != nullptr; }));
  host->Kick(1);
  ASSERT_TRUE(FramesUntil([&] { return app_.online.client == nullptr; }));
  EXPECT_EQ(app_.notice.text, "The host removed you from the lobby.");
  EXPECT_TRUE(app_.notice.error);
}

TEST_F(LauncherOnline, AJoinCanBeCancelledFromThePage) {
  if (!netplay::testing::RunInOwnNetworkNamespace()) return;
  // Takes the connection but never answers: the join would wait its whole answer time.
  auto silent =
      platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
  ASSERT_TRUE(silent.Bind(*platform::SocketAddress::FromIp("127.0.0.1", 0)) && silent.Listen(4));
  app_.settings.page = kPageJoinOnline;
  app_.StartJoin("127.0.0.1", silent.LocalAddress()->port());
  Frame();
  EXPECT_TRUE(app_.PagesLocked());
  app_.CancelJoin();
  EXPECT_FALSE(app_.PagesLocked());
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_FALSE(app_.online.client);
  EXPECT_EQ(app_.notice.text, "");
}

// A joiner that stopped reading: the host's chat, Remove and Start all return at once, where a
// write to it would wait out the send limit (2 s) on the window's thread.
TEST_F(LauncherOnline, AStalledJoinerNeverHoldsUpTheWindow) {
  if (!netplay::testing::RunInOwnNetworkNamespace()) return;
  app_.settings.page = kPageHostOnline;
  app_.settings.net_port = FreeLoopbackPort();
  app_.OpenLobby();
  ASSERT_TRUE(app_.online.host) << app_.notice.text;
  auto stalled =
      platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
  stalled.SetReceiveBufferSize(4096);
  ASSERT_TRUE(stalled.Connect(*platform::SocketAddress::FromIp(
      "127.0.0.1", static_cast<uint16_t>(app_.settings.net_port))));
  const std::vector<uint8_t> frame = {9, 0, 0, 0, 20, 1, 0, 0, 0, 'S', 't', 'a', 'l', 'l'};
  ASSERT_EQ(stalled.Send(frame.data(), frame.size()), static_cast<long>(frame.size()));
  ASSERT_TRUE(FramesUntil([&] { return app_.online.host->GetState().seated[1]; }));
  int64_t slowest = 0;
  auto timed = [&](const std::function<void()>& action) {
    const int64_t start = platform::MonotonicMillis();
    action();
    Frame();
    slowest = std::max(slowest, platform::MonotonicMillis() - start);
  };
  const std::string line(200, 'x');
  for (int i = 0; i < 2000; ++i) timed([&] { app_.online.host->Say(line); });
  timed([&] { app_.online.host->Kick(1); });
  timed([&] { app_.StartHostedGame(); });
  EXPECT_LT(slowest, 1000) << "a frame waited on the stalled joiner";
  ASSERT_TRUE(FramesUntil([&] { return !app_.online.starting.Running(); }));
}

// Opening a lobby also answers LAN searches and starts the public listing; with loopback only
// there is no local address, so no router job runs.
TEST_F(LauncherOnline, OpensALobbyNamedAfterThePlayerAndClosesItForAFailedStart) {
  if (!netplay::testing::RunInOwnNetworkNamespace()) return;
  app_.settings.page = kPageHostOnline;
  app_.settings.net_port = FreeLoopbackPort();
  app_.settings.public_lobby = true;
  app_.OpenLobby();
  ASSERT_TRUE(app_.online.host) << app_.notice.text;
  EXPECT_TRUE(app_.online.responder);
  EXPECT_TRUE(app_.online.announcer);
  EXPECT_TRUE(app_.online.local_addresses.empty());
  EXPECT_FALSE(app_.online.router_job.Running());
  EXPECT_EQ(app_.online.mapped_port, 0);
  EXPECT_TRUE(app_.PagesLocked());
  Frame();
  const auto found = netplay::SearchLan(300);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "Ana's game");
  EXPECT_EQ(found[0].port, app_.settings.net_port);

  // The game program is missing: the lobby is closed and the listing stops.
  app_.StartHostedGame();
  EXPECT_FALSE(app_.online.responder);
  EXPECT_TRUE(app_.PagesLocked()) << "the lobby screen stays while the start runs";
  ASSERT_TRUE(FramesUntil([&] { return !app_.online.starting.Running(); }));
  EXPECT_FALSE(app_.online.host);
  EXPECT_FALSE(app_.online.announcer);
  EXPECT_FALSE(app_.hosting());
  EXPECT_EQ(app_.notice.text.rfind("Couldn't start quintora", 0), 0u) << app_.notice.text;
  Frame();
  EXPECT_TRUE(netplay::SearchLan(300).empty());
  std::string error;
  EXPECT_TRUE(netplay::CreateLobbyHost(static_cast<uint16_t>(app_.settings.net_port), "Again",
                                       "Ana", &error))
      << "the port is free again: " << error;
}

// The launcher's background work at exit: a hosted lobby with its public listing, a joined
// lobby's client, a network search, and a router job with a router that takes the connection
// and never answers (each call waits out the HTTP answer limit of 4 s). The one stop call
// leaves no thread of the pool's when the router job ends within its 10 s; a router job that
// outlasts them is named, is the one thread left, and the pool's Join ends it.
class LauncherExit : public LauncherOnline {
 protected:
  // Starts all of it; open: the router job also asks for the mapping (four calls, 16 s).
  void StartEverything(bool open) {
    ASSERT_TRUE(router_.Bind(*platform::SocketAddress::FromIp("127.0.0.1", 0)) &&
                router_.Listen(8));
    std::string error;
    other_ = netplay::CreateLobbyHost(0, "Bo's game", "Bo", &error);
    ASSERT_TRUE(other_) << error;
    app_.StartJoin("127.0.0.1", other_->Port());
    ASSERT_TRUE(FramesUntil([&] { return app_.online.client != nullptr; }));
    app_.settings.net_port = FreeLoopbackPort();
    app_.settings.public_lobby = true;
    app_.OpenLobby();
    ASSERT_TRUE(app_.online.host) << app_.notice.text;
    ASSERT_TRUE(app_.online.announcer);
    search_.Start([] { return netplay::SearchLan(700); });  // as the Join page's search
    reach::GatewayService service;
    service.host = "127.0.0.1";
    service.port = router_.LocalAddress()->port();
    service.control_path = "/ctl/IPConn";
    service.service_type = "urn:schemas-upnp-org:service:WANIPConnection:1";
    service.found = true;
    app_.online.router_job.StartOn(reach::RouterLane(), [service, open, ended = router_ended_] {
      reach::RouterPort r = reach::MapRouterPortOn(service, 27360, "10.0.0.2", open);
      *ended = true;
      return r;
    });
    Frame();
  }

  platform::Socket router_ =
      platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
  std::unique_ptr<netplay::LobbyHost> other_;
  Background<std::vector<netplay::LobbyInfo>> search_;
  std::shared_ptr<std::atomic<bool>> router_ended_ = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(LauncherExit, NoThreadIsLeftAfterTheStopCallWithAHangingRouter) {
  if (!netplay::testing::RunInOwnNetworkNamespace()) return;
  StartEverything(false);
  EXPECT_GT(workers::WorkerPool::Shared().threads(), 0u);
  EXPECT_EQ(StopBackgroundWork(app_), "");
  EXPECT_TRUE(*router_ended_) << "the stop call waited for the router job";
  EXPECT_EQ(workers::WorkerPool::Shared().threads(), 0u);
  EXPECT_FALSE(app_.online.client);
  EXPECT_FALSE(app_.online.host);
  // The other lobby sees the client's leaving once its own thread has read the close.
  for (int i = 0; i < 500 && other_->GetState().seated[1]; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(other_->GetState().seated[1]) << "the client has left the other lobby";
}

TEST_F(LauncherExit, ARouterJobPastItsDeadlineIsNamedAndJoinedLater) {
  if (!netplay::testing::RunInOwnNetworkNamespace()) return;
  StartEverything(true);
  EXPECT_EQ(StopBackgroundWork(app_), "router job");
  EXPECT_FALSE(*router_ended_);
  EXPECT_EQ(workers::WorkerPool::Shared().threads(), 1u);
  workers::WorkerPool::Shared().Join();
  EXPECT_TRUE(*router_ended_);
  EXPECT_EQ(workers::WorkerPool::Shared().threads(), 0u);
}

}  // namespace
}  // namespace launcher
