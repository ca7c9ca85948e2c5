/*
 * Turns a host name into a connected TCP socket by trying its resolved addresses one after
 * another. Both public functions share one loop and differ in the limits they pass: one bounds the
 * whole list, the other each address.
 */
#include "netplay/lobby/connect_tcp.h"

#include <algorithm>
#include <limits>

#include "platform/clock.h"

namespace netplay {
namespace {

// Resolves host and tries its addresses in turn: each attempt gets at most each_ms and none
// starts after deadline_ms. *found is false when the name did not resolve.
platform::Socket FirstToAccept(const std::string& host, uint16_t port, int each_ms,
                               int64_t deadline_ms, bool* found) {
  platform::StartSockets();
  const auto addresses = platform::Resolve(host, port, platform::SocketType::kStream,
                                           platform::AddressFamily::kAny, found);
  if (!*found) return {};
  for (const auto& address : addresses) {
    const int64_t left = deadline_ms - platform::MonotonicMillis();
    if (left <= 0) break;
    platform::Socket socket =
        platform::Socket::Create(address.family(), platform::SocketType::kStream);
    // The minimum is taken in 64 bits, since left can be far too large for an int.
    if (socket &&
        socket.ConnectWithin(address, static_cast<int>(std::min<int64_t>(each_ms, left)))) {
      return socket;
    }
  }
  return {};
}

}  // namespace

platform::Socket ConnectTcp(const std::string& host, uint16_t port, std::string* error,
                            int limit_ms) {
  bool found = false;
  // The deadline is fixed before the lookup, so a slow lookup uses up connecting time. With 10000
  // ms, a lookup of 300 ms leaves 9700 ms for all addresses together.
  platform::Socket socket =
      FirstToAccept(host, port, limit_ms, platform::MonotonicMillis() + limit_ms, &found);
  if (!socket) {
    *error = (found ? "could not connect to " : "could not find ") + host;
    return {};
  }
  socket.SetNoDelay(true);
  socket.SetKeepAlive(true);
  return socket;
}

platform::Socket ConnectTcpWithin(const std::string& host, uint16_t port, int timeout_ms) {
  bool found = false;
  // Without a real deadline the total grows with the list: three silent addresses at 2000 ms each
  // take about 6 s.
  return FirstToAccept(host, port, timeout_ms, std::numeric_limits<int64_t>::max(), &found);
}

}  // namespace netplay
