// Opening, leaving and starting a lobby, and the online work done every frame before drawing.
#include <imgui.h>

#include <future>

#include "launcher/launcher.h"
#include "launcher/local_addresses.h"
#include "launcher/page_keys.h"
#include "launcher/search_rhythm.h"
#include "netplay/lobby/search_lan.h"
#include "reach/dht/find_public_lobbies.h"
#include "reach/upnp/router_thread.h"

namespace launcher {

void Launcher::OpenLobby() {
  const uint16_t port = static_cast<uint16_t>(settings.net_port);
  const std::string name =
      settings.lobby_name.empty() ? settings.net_name + "'s game" : settings.lobby_name;
  std::string error;
  // The responder's callback holds a plain pointer to the host, so it has to go before the next
  // line replaces that host.
  online.responder.reset();
  online.host = netplay::CreateLobbyHost(port, name, settings.net_name, &error);
  if (!online.host) {
    notice.Set("Couldn't open the lobby: " + error + ".", true);
    return;
  }
  // The pointer stays good because the responder is also reset ahead of the host in LeaveLobby and
  // StartHostedGame; keep that order.
  netplay::LobbyHost* host = online.host.get();
  online.responder = netplay::CreateDiscoveryResponder(
      [host, port] { return netplay::DescribeLobby(host->GetState(), port); });
  notice.Clear();
  online.chat_lines_seen = 0;
  focus_request = ImGui::GetIO().NavVisible;
  if (settings.public_lobby) {
    if (online.announcer) online.announcer->Stop();
    online.announcer = netplay::StartPublicAnnouncer(port);
  }
  online.local_addresses = LocalAddresses(platform::ListIpv4Adapters());
  // StartRouterJob takes the front of this list, so it must not be called with an empty one.
  if (!online.local_addresses.empty()) StartRouterJob(port);
}

void Launcher::StartRouterJob(uint16_t port) {
  online.router_result.reset();
  online.mapped_address = online.local_addresses.front();
  // Set before the mapping has finished, so that a release during the job still asks for the port
  // to be unmapped.
  if (settings.upnp) online.mapped_port = port;
  // The job runs on a router thread (counted, one at a time); its result reaches the slot
  // through a promise.
  auto promise = std::make_shared<std::promise<netplay::RouterPort>>();
  // Shared by both callbacks below: the first fills it, the second hands it to the promise. Shared
  // ownership keeps it alive after this method returns.
  auto result = std::make_shared<netplay::RouterPort>();
  netplay::StartRouterThread(
      [result, port, address = online.mapped_address, open = settings.upnp] {
        *result = netplay::MapRouterPort(port, address, open);
      },
      [promise, result] { promise->set_value(*result); });
  // This work merely waits for the promise. share() is there because a plain std::future can't be
  // copied, and neither could a lambda holding one.
  online.router_job.Start([future = promise->get_future().share()] { return future.get(); });
}

// Can be called twice: the first call sets mapped_port to 0, and the next one returns before
// starting another removal.
void Launcher::ReleaseRouterPort() {
  online.router_job.Abandon();
  online.router_result.reset();
  if (online.mapped_port == 0) return;
  // Port and address are captured by value, so the thread is unaffected when mapped_port is
  // cleared below or a new lobby changes the address.
  netplay::StartRouterThread([port = online.mapped_port, address = online.mapped_address] {
    netplay::UnmapRouterPort(port, address);
  });
  online.mapped_port = 0;
}

void Launcher::StopPublicListing() {
  if (online.announcer) online.announcer->Stop();
  online.announcer.reset();
}

// Serves host and joiner alike, since resetting an empty pointer does nothing.
void Launcher::LeaveLobby() {
  online.responder.reset();
  online.host.reset();
  online.client.reset();
  StopPublicListing();
  online.ready = false;
  online.chat_input.clear();
  ReleaseRouterPort();
}

void Launcher::StartHostedGame() {
  // Copied out now because the host is gone by the time the game's arguments are built.
  const std::string lobby_name = online.host->GetState().name;
  online.host->StartGame();
  online.responder.reset();
  online.host.reset();
  online.chat_input.clear();
  // On success the public listing and the router mapping stay up for the running game until
  // HostedGameEnded; if the start fails, they are taken down here.
  if (StartChild(kGameProgram, GameArgumentList(true, lobby_name, settings.game_folder), true)) {
    hosting = true;
  } else {
    StopPublicListing();
    ReleaseRouterPort();
  }
}

void Launcher::HostedGameEnded() {
  StopPublicListing();
  ReleaseRouterPort();
}

void Launcher::StartJoin(const std::string& address, uint16_t port) {
  if (online.join.Running()) return;
  notice.Clear();
  // The work captures copies and returns its outcome; OnlineFrameWork applies it to the launcher's
  // state from Poll.
  online.join.Start([address, port, name = settings.net_name] {
    netplay::JoinResult result;
    result.client = netplay::ConnectLobby(address, port, name, &result.error);
    result.address = address;
    result.port = port;
    return result;
  });
}

void Launcher::OnlineFrameWork() {
  if (auto joined = online.join.Poll()) {
    if (joined->client) {
      online.client = std::move(joined->client);
      online.joined = JoinedLobby{joined->address, joined->port};
      online.ready = false;
      online.chat_lines_seen = 0;
      focus_request = ImGui::GetIO().NavVisible;
    } else if (joined->error == "in game") {
      // This counts as a way in, not a failure: the remote client starts directly and no lobby
      // client is kept.
      StartRemoteClient(JoinedLobby{joined->address, joined->port}, 0, 0);
    } else {
      notice.Set("Couldn't join: " + joined->error + ".", true);
    }
  }

  if (online.client) {
    std::string message;
    const netplay::LobbyStatus status = online.client->GetStatus(&message);
    if (status == netplay::LobbyStatus::Starting) {
      // The seat has to be read before the client that knows it is destroyed.
      const int seat = online.client->Seat();
      online.client.reset();
      online.ready = false;
      StartRemoteClient(online.joined, seat, 90);
    } else if (status == netplay::LobbyStatus::Closed) {
      online.client.reset();
      online.ready = false;
      notice.Set(message, true);
    }
  }

  if (auto mapped = online.router_job.Poll()) online.router_result = std::move(*mapped);

  if (settings.page == PageJoinOnline && !online.InLobby()) RunGameSearches();
}

// The starting stamps of -100 and -10 make both searches due at once: at time 0, 0 - (-100) is
// more than 30. After that the wait counts from a result, so a public search that ends at 12 s is
// followed by another after 42 s.
void Launcher::RunGameSearches() {
  const double now = ImGui::GetTime();
  RunSearch(
      online.public_search, now, &online.last_public_result, 30.0,
      [this](std::pair<std::vector<netplay::LobbyInfo>, std::string> found) {
        online.public_list = std::move(found.first);
        online.public_error = std::move(found.second);
      },
      [] {
        std::pair<std::vector<netplay::LobbyInfo>, std::string> result;
        // The error text is written into the pair's second half, so list and error arrive
        // together.
        result.first = netplay::FindPublicLobbies(result.second);
        return result;
      });
  RunSearch(
      online.network_search, now, &online.last_network_result, 3.0,
      [this](std::vector<netplay::LobbyInfo> found) { online.network_list = std::move(found); },
      [] { return netplay::SearchLan(700); });
}

}  // namespace launcher
