// A one-connection TCP server on loopback whose behaviour each test writes as a function.
#pragma once

#include <functional>
#include <thread>

#include "platform/socket.h"

namespace netplay::testing {

class ScriptedServer {
 public:
  using Script = std::function<void(platform::Socket& connection)>;

  explicit ScriptedServer(Script script) {
    listener_ =
        platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
    listener_.Bind(platform::SocketAddress::FromIpv4(0x7F000001, 0));
    listener_.Listen(4);
    port_ = listener_.LocalAddress()->port();
    thread_ = std::thread([this, script = std::move(script)] {
      platform::Socket connection = listener_.Accept();
      if (connection) script(connection);
    });
  }
  ~ScriptedServer() {
    listener_.Shutdown();
    thread_.join();
  }
  uint16_t port() const { return port_; }

 private:
  platform::Socket listener_;
  uint16_t port_ = 0;
  std::thread thread_;
};

// A free loopback port with nothing listening on it (bound, then released).
inline uint16_t UnusedPort() {
  auto s = platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
  s.Bind(platform::SocketAddress::FromIpv4(0x7F000001, 0));
  return s.LocalAddress()->port();
}

}  // namespace netplay::testing
