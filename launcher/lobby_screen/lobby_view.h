// The lobby screen's texts and colours, worked out from what the screen reads each frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "netplay/lobby/lobby_state.h"
#include "reach/dht/public_announcer.h"
#include "reach/upnp/router_port.h"

namespace launcher {

struct Colour {
  float r, g, b, a;
  bool operator==(const Colour&) const = default;
};

inline constexpr Colour kSeatColours[4] = {{0.83f, 0.18f, 0.18f, 1},
                                           {0.10f, 0.46f, 0.82f, 1},
                                           {0.18f, 0.49f, 0.20f, 1},
                                           {0.85f, 0.58f, 0.05f, 1}};
inline constexpr Colour kOpenSeatColour{0.75f, 0.73f, 0.66f, 1};

// The badge and chat-name colour of a seat; any slot counts modulo 4.
Colour SeatColour(int slot);

// Every seated joiner (seats 1 to 3) is ready; true with no joiners.
bool EveryJoinerReady(const netplay::LobbyState& state);

std::string LobbyTitle(const netplay::LobbyState& state);
// host_view: the hosting player's own screen.
std::string LobbySubtitle(const netplay::LobbyState& state, bool host_view);

// What the host's invitation panel needs from the launcher.
struct InvitationInputs {
  uint16_t port = 0;
  std::string lobby_name;
  bool router_job_running = false;
  std::optional<reach::RouterPort> router_result;
  std::optional<reach::AnnouncerStatus> announcer;  // only while listing publicly
  std::vector<std::string> local_addresses;
  std::string ipv6_address;  // a global one; empty when this computer has none
};

struct Invitation {
  std::string join_code;  // empty when no public address is known
  std::string router_line;
  // Muted: the protocol that opened the port (and whether for IPv6 too); empty when none did.
  std::string method_line;
  std::string ipv6_target;  // "[address]:port" for friends on IPv6; empty without an address
  std::string ipv6_line;
  std::string listing_line;  // empty without a public listing
  std::string network_line;  // empty without a local address
};

Invitation InviteFriends(const InvitationInputs& in);

}  // namespace launcher
