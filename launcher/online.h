// What the launcher keeps for online play: the lobby it hosts or joined, the join and game
// searches running in the background, and the router mapping. Only the main thread touches it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "launcher/background.h"
#include "launcher/game_arguments.h"
#include "netplay/lobby/discovery_responder.h"
#include "netplay/lobby/lobby_client.h"
#include "netplay/lobby/lobby_host.h"
#include "netplay/lobby/lobby_info.h"
#include "reach/dht/public_announcer.h"
#include "reach/upnp/router_port.h"

namespace launcher {

struct Online {
  // Declared in this order so that the responder, which asks the host, goes first.
  std::unique_ptr<netplay::LobbyHost> host;
  std::unique_ptr<netplay::DiscoveryResponder> responder;
  std::unique_ptr<netplay::LobbyClient> client;
  JoinedLobby joined;
  bool ready = false;
  std::string chat_input;
  size_t chat_lines_seen = 0;

  Background<netplay::JoinResult> join;

  Background<std::pair<std::vector<netplay::LobbyInfo>, std::string>> public_search;
  std::vector<netplay::LobbyInfo> public_list;
  std::string public_error;
  double last_public_result = -100.0;
  Background<std::vector<netplay::LobbyInfo>> network_search;
  std::vector<netplay::LobbyInfo> network_list;
  double last_network_result = -10.0;
  int selected_list = 0;  // 0 public games, 1 on your network

  std::vector<std::string> local_addresses;
  std::unique_ptr<netplay::PublicAnnouncer> announcer;
  Background<netplay::RouterPort> router_job;
  std::optional<netplay::RouterPort> router_result;
  uint16_t mapped_port = 0;  // 0: nothing mapped
  std::string mapped_address;

  bool InLobby() const { return host || client; }
};

}  // namespace launcher
