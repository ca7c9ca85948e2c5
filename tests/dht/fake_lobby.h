// A TCP port that answers the lobby information query with a chosen LobbyInfo, as a lobby or a
// running game would; or accepts and stays silent.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "netplay/lobby/lobby_info.h"
#include "platform/socket.h"

namespace reach::testing {

class FakeLobby {
 public:
  // Listens on ip (port 0: any free one). The reply carries instance_id, not this process's.
  FakeLobby(const std::string& ip, uint16_t port, netplay::LobbyInfo info, bool silent = false);
  ~FakeLobby();

  uint16_t port() const { return port_; }
  int connections() const { return connections_; }

 private:
  void Run();

  platform::Socket listener_;
  uint16_t port_ = 0;
  netplay::LobbyInfo info_;
  bool silent_;
  std::atomic<int> connections_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace reach::testing
