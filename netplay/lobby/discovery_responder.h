// Answers LAN searches for the lobby this launcher hosts.
#pragma once

#include <functional>
#include <memory>

#include "netplay/lobby/lobby_info.h"

namespace netplay {

class DiscoveryResponder {
 public:
  virtual ~DiscoveryResponder() = default;  // stops answering within 200 ms
};

// Listens on UDP port 27360 of every local address and answers each query with supplier()'s
// description; supplier runs on the responder's thread. Nothing when the port cannot be bound.
std::unique_ptr<DiscoveryResponder> CreateDiscoveryResponder(std::function<LobbyInfo()> supplier);

}  // namespace netplay
