// TCP_INFO, with the kernel's own layout (the C library's copy stops before the byte counts).
#include "platform/tcp_stats.h"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

namespace platform {
namespace {

// The kernel's TCP_ESTABLISHED; its enum lives in a header that clashes with linux/tcp.h.
constexpr uint8_t kEstablished = 1;

}  // namespace

std::optional<TcpStats> ReadTcpStats(const Socket& socket) {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (getsockopt(static_cast<int>(socket.handle()), IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
      length < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received ||
      info.tcpi_state != kEstablished) {
    return std::nullopt;
  }
  TcpStats stats;
  stats.round_trip_us = info.tcpi_rtt;
  stats.bytes_received = info.tcpi_bytes_received;
  stats.bytes_acked = info.tcpi_bytes_acked;
  stats.unacked = info.tcpi_unacked > 0;
  return stats;
}

}  // namespace platform
