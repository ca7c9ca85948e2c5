/*
 * Works out the lobby screen's texts and colours from plain inputs, without drawing or keeping
 * state. InviteFriends finds the public address first, because the join code and the router line
 * both depend on it. The optional lines stay empty when their source is absent, and the screen
 * skips those.
 */
#include "launcher/lobby_screen/lobby_view.h"

#include "netplay/lobby/join_code.h"
#include "reach/portmap/port_mapping.h"
#include "reach/upnp/router_line.h"

namespace launcher {

// In C++ a negative slot leaves a negative remainder, which would index before the array: -1 gives
// -1, then 3, then 3. Slot 5 gives 1, 5 and again 1.
Colour SeatColour(int slot) { return kSeatColours[((slot % 4) + 4) % 4]; }

bool EveryJoinerReady(const netplay::LobbyState& state) {
  // Starts at 1 because the host in seat 0 isn't waited for; open seats don't count either.
  for (int seat = 1; seat < netplay::kLobbySeats; ++seat) {
    if (state.seated[seat] && !state.ready[seat]) return false;
  }
  return true;
}

std::string LobbyTitle(const netplay::LobbyState& state) {
  return state.name.empty() ? "Lobby" : state.name;
}

std::string LobbySubtitle(const netplay::LobbyState& state, bool host_view) {
  if (host_view) return "Your lobby is open. Start the game when everyone is ready.";
  return "Hosted by " + state.player_names[0] +
         ". The host starts the game when everyone is ready.";
}

Invitation InviteFriends(const InvitationInputs& in) {
  Invitation out;
  const std::string public_address = reach::PublicAddress(
      in.router_result, in.announcer ? in.announcer->external_address : std::string());
  if (!public_address.empty()) out.join_code = netplay::MakeJoinCode(public_address, in.port);
  const std::string first_local = in.local_addresses.empty() ? "" : in.local_addresses.front();
  out.router_line = reach::RouterLine(in.port, in.router_job_running, in.router_result, first_local,
                                      public_address);
  // An earlier result is held back while a router job runs. The test also guards each dereference
  // of router_result below.
  const bool result_shown = !in.router_job_running && in.router_result;
  const bool ipv6_opened = result_shown && !in.router_result->ipv6.empty();
  // The method is named only for an opened port. If just the IPv6 part is there, the shorter text
  // is used; if neither, the line stays empty.
  if (result_shown && in.router_result->opened && in.router_result->method) {
    out.method_line = std::string("Opened by ") + reach::MethodName(*in.router_result->method) +
                      (ipv6_opened ? ", also for IPv6." : ".");
  } else if (ipv6_opened) {
    out.method_line = "Opened for IPv6 by PCP.";
  }
  if (!in.ipv6_address.empty()) {
    // The brackets separate the address's colons from the port's: 2001:db8::1 with port 5000 gives
    // "[2001:db8::1]:5000".
    out.ipv6_target = "[" + in.ipv6_address + "]:" + std::to_string(in.port);
    out.ipv6_line = "Over IPv6: " + out.ipv6_target;
  }
  if (in.announcer) out.listing_line = reach::PublicListingLine(*in.announcer);
  if (!first_local.empty()) {
    out.network_line = "On your network, friends see \"" + in.lobby_name +
                       "\" in their Join list (or use " + first_local + ").";
  }
  return out;
}

}  // namespace launcher
