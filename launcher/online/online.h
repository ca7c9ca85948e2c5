// What the launcher keeps for online play: the lobby it hosts or joined, the join running in
// the background, and the router mapping and public listing of a hosted lobby. Only the main
// thread touches it.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/background.h"
#include "launcher/game_arguments.h"
#include "netplay/lobby/discovery_responder.h"
#include "netplay/lobby/lobby_client.h"
#include "netplay/lobby/lobby_host.h"
#include "reach/dht/public_announcer.h"
#include "reach/portmap/lease_renewer.h"
#include "reach/upnp/router_port.h"

namespace launcher {

// The mapping job's outcome as the router jobs share it: only they touch `result` and `done`
// (the router lane runs one at a time), and the removal reads how the port was opened. The
// main thread sets `cancelled` once the port is released, so that a mapping job that has not
// started yet skips.
struct RouterJobRecord {
  reach::RouterPort result;
  bool done = false;
  std::atomic<bool> cancelled{false};
};

struct Online {
  // Declared in this order so that the responder, which asks the host, goes first.
  std::unique_ptr<netplay::LobbyHost> host;
  std::unique_ptr<netplay::DiscoveryResponder> responder;
  std::unique_ptr<netplay::LobbyClient> client;
  JoinedLobby joined;
  bool ready = false;

  Background<netplay::JoinResult> join;
  // The hosted lobby's start: up to 1.5 s waiting for the joiners to leave, off the window's
  // thread. Gives the lobby name for the game.
  Background<std::string> starting;

  std::vector<std::string> local_addresses;
  std::vector<std::string> ipv6_addresses;  // global ones, for friends on IPv6
  std::unique_ptr<reach::PublicAnnouncer> announcer;
  Background<reach::RouterPort> router_job;
  std::optional<reach::RouterPort> router_result;
  uint16_t mapped_port = 0;  // 0: nothing mapped
  std::string mapped_address;
  std::shared_ptr<RouterJobRecord> router_record;
  std::unique_ptr<reach::LeaseRenewer> renewer;  // while a mapping with a lifetime is open

  bool InLobby() const { return host || client || starting.Running(); }
};

}  // namespace launcher
