// The lobby kept by the hosting player's launcher: seats up to three joiners, keeps the roster
// and chat, answers information queries and announces the start of the game.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "netplay/lobby/lobby_info.h"
#include "netplay/lobby/lobby_state.h"

namespace netplay {

class LobbyHost {
 public:
  virtual ~LobbyHost() = default;  // closes the lobby
  virtual LobbyState GetState() = 0;
  virtual std::vector<ChatLine> GetChat() = 0;  // oldest first
  virtual void Say(const std::string& text) = 0;
  // Refuses the joiner in that seat and ends its connection; free seats and seat 0 are ignored.
  virtual void Kick(int seat) = 0;
  // Tells every joiner, waits up to 1.5 s for their connections to end, then closes the lobby.
  virtual void StartGame() = 0;
  // The port listened on (the system's choice when created with port 0).
  virtual uint16_t Port() const = 0;
};

// Listens on port (IPv6 and IPv4). Nothing and *error set when it cannot.
std::unique_ptr<LobbyHost> CreateLobbyHost(uint16_t port, const std::string& lobby_name,
                                           const std::string& player_name, std::string* error);

// How a lobby on port describes itself to queries and LAN searches.
LobbyInfo DescribeLobby(const LobbyState& state, uint16_t port);

}  // namespace netplay
