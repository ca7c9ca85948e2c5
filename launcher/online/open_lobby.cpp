// Opening, leaving and starting a lobby, and the online work done every frame before drawing.
#include <imgui.h>

#include <chrono>
#include <memory>

#include "launcher/launcher.h"
#include "launcher/online/local_addresses.h"
#include "launcher/pages/page_keys.h"
#include "reach/portmap/port_mapping.h"
#include "reach/upnp/router_lane.h"
#include "workers/worker_pool.h"

namespace launcher {

namespace {

// A client's end waits up to 100 ms for its last messages to leave: off the window's thread.
// The stop call at exit gives it a second.
void EndLobbyClient(std::unique_ptr<netplay::LobbyClient>& client) {
  if (!client) return;
  workers::WorkerPool::Shared().Run({"lobby client", std::chrono::seconds(1),
                                     [ending = std::shared_ptr<netplay::LobbyClient>(
                                          std::move(client))]() mutable { ending.reset(); }});
}

}  // namespace

void Launcher::OpenLobby() {
  const uint16_t port = static_cast<uint16_t>(settings.net_port);
  const std::string name =
      settings.lobby_name.empty() ? settings.net_name + "'s game" : settings.lobby_name;
  std::string error;
  online.responder.reset();
  online.host = netplay::CreateLobbyHost(port, name, settings.net_name, &error);
  if (!online.host) {
    notice.Set("Couldn't open the lobby: " + error + ".", true);
    return;
  }
  netplay::LobbyHost* host = online.host.get();
  online.responder = netplay::CreateDiscoveryResponder(
      [host, port] { return netplay::DescribeLobby(host->GetState(), port); });
  notice.Clear();
  focus_request_ = ImGui::GetIO().NavVisible;
  if (settings.public_lobby) {
    if (online.announcer) online.announcer->Stop();
    online.announcer = reach::StartPublicAnnouncer(port);
  }
  online.local_addresses = LocalAddresses(platform::ListIpv4Adapters());
  online.ipv6_addresses = platform::ListGlobalIpv6Addresses();
  if (!online.local_addresses.empty()) StartRouterJob(port);
}

void Launcher::StartRouterJob(uint16_t port) {
  online.router_result.reset();
  online.mapped_address = online.local_addresses.front();
  if (settings.upnp) online.mapped_port = port;
  auto record = std::make_shared<RouterJobRecord>();
  online.router_record = record;
  online.router_job.StartOn(
      reach::RouterLane(),
      [record, port, address = online.mapped_address, open = settings.upnp,
       ipv6 = online.ipv6_addresses.empty() ? "" : online.ipv6_addresses.front()] {
        if (record->cancelled) return reach::RouterPort{};
        reach::PortMapRequest request;
        request.port = port;
        request.internal_address = address;
        request.open = open;
        request.ipv6_address = ipv6;
        record->result = reach::MapPort(request);
        record->done = true;
        return record->result;
      });
}

void Launcher::ReleaseRouterPort() {
  online.router_job.Abandon();
  online.router_result.reset();
  // Ended by the removal, behind any renewal on the router lane.
  std::shared_ptr<reach::LeaseRenewer> renewer = std::move(online.renewer);
  if (renewer) renewer->RequestStop();
  std::shared_ptr<RouterJobRecord> record = std::move(online.router_record);
  if (online.mapped_port == 0) return;
  // A mapping job that has not started yet is skipped; the lane runs it (or its skip) before
  // the removal.
  if (record) record->cancelled = true;
  reach::RouterLane().Post(
      [port = online.mapped_port, address = online.mapped_address, record, renewer]() mutable {
        renewer.reset();
        if (record && !record->done) return;  // the mapping never ran: nothing to remove
        reach::UnmapPort(record ? record->result : reach::RouterPort{}, port, address);
      });
  online.mapped_port = 0;
}

void Launcher::StopPublicListing() {
  if (online.announcer) online.announcer->Stop();
  online.announcer.reset();
}

void Launcher::LeaveLobby() {
  online.responder.reset();
  online.host.reset();
  EndLobbyClient(online.client);
  StopPublicListing();
  online.ready = false;
  ReleaseRouterPort();
}

void Launcher::StartHostedGame() {
  online.responder.reset();
  // The window goes on drawing while the lobby tells its joiners and waits for them to leave;
  // the game starts once the lobby has given up its port.
  online.starting.Start([host = std::move(online.host)]() mutable {
    const std::string lobby_name = host->GetState().name;
    host->StartGame();
    host.reset();
    return lobby_name;
  });
}

void Launcher::StartHostedProgram(const std::string& lobby_name) {
  if (StartChild(kGameProgram, GameArgumentList(true, lobby_name, settings.game_folder), true)) {
    hosting_ = true;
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
  online.join.Start([address, port, name = settings.net_name] {
    netplay::JoinResult result;
    result.client = netplay::ConnectLobby(address, port, name, &result.error, &result.failure);
    result.address = address;
    result.port = port;
    return result;
  });
}

void Launcher::CancelJoin() {
  // A join that has just succeeded leaves its lobby off the window's thread, like any other.
  if (auto joined = online.join.Poll()) EndLobbyClient(joined->client);
  online.join.Abandon();
}

void Launcher::OnlineFrameWork() {
  if (auto lobby_name = online.starting.Poll()) StartHostedProgram(*lobby_name);
  if (auto joined = online.join.Poll()) {
    if (joined->client) {
      online.client = std::move(joined->client);
      online.joined = JoinedLobby{joined->address, joined->port};
      online.ready = false;
      focus_request_ = ImGui::GetIO().NavVisible;
    } else if (joined->failure == netplay::JoinFailure::kInGame) {
      StartRemoteClient(JoinedLobby{joined->address, joined->port}, 0, 0);
    } else {
      notice.Set("Couldn't join: " + joined->error + ".", true);
    }
  }

  if (online.client) {
    std::string message;
    const netplay::LobbyStatus status = online.client->GetStatus(&message);
    if (status == netplay::LobbyStatus::kStarting) {
      const int seat = online.client->Seat();
      EndLobbyClient(online.client);
      online.ready = false;
      StartRemoteClient(online.joined, seat, 90);
    } else if (status == netplay::LobbyStatus::kClosed) {
      EndLobbyClient(online.client);
      online.ready = false;
      notice.Set(message, true);
    }
  }

  if (auto mapped = online.router_job.Poll()) {
    online.router_result = std::move(*mapped);
    online.renewer =
        reach::StartLeaseRenewer(*online.router_result, online.mapped_port, online.mapped_address);
  }

  if (settings.page == kPageJoinOnline && !online.InLobby()) join_page_.RunSearches(*this);
}

}  // namespace launcher
