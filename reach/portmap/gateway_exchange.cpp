/*
 * Carries one request over UDP to the gateway and builds the schedule for sending it again. Each
 * wait in the list stands for one send followed by listening, and all sends use the same socket,
 * so a late answer to an earlier send still counts. An accepted datagram or a socket error ends
 * the exchange early.
 */
#include "reach/portmap/gateway_exchange.h"

#include "platform/clock.h"
#include "platform/random.h"
#include "reach/portmap/pcp_message.h"

namespace reach {

GatewayReply ExchangeWithGateway(const platform::SocketAddress& local,
                                 const platform::SocketAddress& server, std::string_view request,
                                 const std::vector<int>& waits_ms,
                                 const std::function<bool(std::string_view)>& accept) {
  GatewayReply reply;
  if (!platform::StartSockets()) return reply;
  platform::Socket socket =
      platform::Socket::Create(server.family(), platform::SocketType::kDatagram);
  // Connected, so that only the server's datagrams arrive and its ICMP errors are seen.
  if (!socket || !socket.Bind(local) || !socket.Connect(server)) return reply;
  // The extra byte tells an oversized datagram from one of exactly the limit.
  char buffer[kPcpMessageLimit + 1];
  for (const int wait : waits_ms) {
    if (socket.Send(request.data(), request.size()) != static_cast<long>(request.size())) {
      reply.end = ExchangeEnd::kNoServer;
      return reply;
    }
    // Fixed once for each send, so skipped datagrams cannot stretch the wait.
    const int64_t deadline = platform::MonotonicMillis() + wait;
    for (;;) {
      const int64_t left = deadline - platform::MonotonicMillis();
      if (left < 1 || socket.WaitReadable(static_cast<int>(left)) != 1) break;
      // Bounded too: some systems call a socket readable that has nothing to read.
      socket.SetReceiveTimeout(static_cast<int>(left));
      const long n = socket.Receive(buffer, sizeof buffer);
      if (n < 0) {
        reply.end = ExchangeEnd::kNoServer;
        return reply;
      }
      const std::string_view datagram(buffer, static_cast<size_t>(n));
      if (datagram.size() > kPcpMessageLimit || !accept(datagram)) continue;
      reply.end = ExchangeEnd::kAnswered;
      reply.datagram = std::string(datagram);
      return reply;
    }
  }
  return reply;
}

std::vector<int> DoublingWaits(int initial_ms, int budget_ms, double jitter) {
  std::vector<int> waits;
  double next = initial_ms;
  int total = 0;
  while (total < budget_ms) {
    // The random factor lies in [1 - jitter, 1 + jitter].
    const double unit = platform::SecureRandom32() / 4294967295.0;
    // The jitter is applied to this wait and not to next, so it does not build up over the
    // doublings.
    int wait = static_cast<int>(next * (1.0 + jitter * (2.0 * unit - 1.0)));
    // Keeps total growing; an initial_ms of 0 would otherwise loop forever.
    if (wait < 1) wait = 1;
    // With 250, a budget of 1000 and no jitter, the waits are 250, 500 and then 1000 cut to 250.
    if (total + wait > budget_ms) wait = budget_ms - total;
    waits.push_back(wait);
    total += wait;
    next *= 2;
  }
  return waits;
}

}  // namespace reach
