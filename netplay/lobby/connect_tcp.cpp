#include "netplay/lobby/connect_tcp.h"

#include <vector>

namespace netplay {
namespace {

std::vector<platform::SocketAddress> ResolveStream(const std::string& host, uint16_t port,
                                                   bool* ok) {
  return platform::Resolve(host, port, platform::SocketType::kStream, platform::AddressFamily::kAny,
                           ok);
}

platform::Socket StreamSocketFor(const platform::SocketAddress& address) {
  return platform::Socket::Create(address.family(), platform::SocketType::kStream);
}

}  // namespace

platform::Socket ConnectTcp(const std::string& host, uint16_t port, std::string* error) {
  platform::StartSockets();
  bool ok = false;
  const auto addresses = ResolveStream(host, port, &ok);
  if (!ok) {
    *error = "could not find " + host;
    return {};
  }
  for (const auto& address : addresses) {
    platform::Socket socket = StreamSocketFor(address);
    if (!socket) continue;
    if (socket.Connect(address)) {
      socket.SetNoDelay(true);
      socket.SetKeepAlive(true);
      return socket;
    }
  }
  *error = "could not connect to " + host;
  return {};
}

platform::Socket ConnectTcpWithin(const std::string& host, uint16_t port, int timeout_ms) {
  platform::StartSockets();
  bool ok = false;
  const auto addresses = ResolveStream(host, port, &ok);
  if (!ok) return {};
  for (const auto& address : addresses) {
    platform::Socket socket = StreamSocketFor(address);
    if (socket && socket.ConnectWithin(address, timeout_ms)) return socket;
  }
  return {};
}

}  // namespace netplay
