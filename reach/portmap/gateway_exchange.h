// One request to the gateway's port control server (PCP or NAT-PMP), sent again on the
// protocol's schedule until an answer comes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/socket.h"

namespace reach {

enum class ExchangeEnd {
  kAnswered,
  kNoAnswer,  // the schedule ran out
  kNoServer,  // the gateway said nothing listens there (ICMP port unreachable)
};

struct GatewayReply {
  ExchangeEnd end = ExchangeEnd::kNoAnswer;
  std::string datagram;
};

// Sends request from local (port 0 picks one) to server, waiting waits_ms[i] after the i-th
// send. Datagrams that accept turns down, and oversized ones, are skipped.
GatewayReply ExchangeWithGateway(const platform::SocketAddress& local,
                                 const platform::SocketAddress& server, std::string_view request,
                                 const std::vector<int>& waits_ms,
                                 const std::function<bool(std::string_view)>& accept);

// Waits that start at initial_ms and double, each varied by up to +-jitter of itself, the last
// cut so that they add up to budget_ms.
std::vector<int> DoublingWaits(int initial_ms, int budget_ms, double jitter);

}  // namespace reach
