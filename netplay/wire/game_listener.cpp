/*
 * Creates the socket, claims the port, binds and listens, in that order; a failure at any step
 * returns an empty socket with the error text set.
 */
#include "netplay/wire/game_listener.h"

namespace netplay {

platform::Socket OpenGameListener(uint16_t port, std::string* error) {
  using platform::AddressFamily;
  platform::Socket listener =
      platform::Socket::Create(AddressFamily::kIPv6, platform::SocketType::kStream);
  // Both must succeed: a socket left IPv6-only would shut out IPv4 players, so that case falls
  // back to IPv4 too.
  const bool dual = listener.valid() && listener.SetV6Only(false);
  if (!dual) {
    // A machine without IPv6 still serves IPv4 players.
    listener = platform::Socket::Create(AddressFamily::kIPv4, platform::SocketType::kStream);
  }
  if (!listener) {
    *error = "socket() failed";
    return {};
  }
  listener.ClaimListenPort();
  const auto any = platform::SocketAddress::FromIp(dual ? "::" : "0.0.0.0", port);
  if (!any || !listener.Bind(*any) || !listener.Listen(kGameListenBacklog)) {
    *error = "could not listen on port " + std::to_string(port) +
             " (is another game or lobby using it?)";
    return {};
  }
  return listener;
}

}  // namespace netplay
