// SIO_TCP_INFO (Windows 10 1703 and later); older systems and Wine may not answer it.
#include "platform/tcp_stats.h"

// The TCP_INFO_v0 record is declared for Windows 10 1703 and later only.
#ifndef NTDDI_VERSION
#define NTDDI_VERSION 0x0A000003
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
// after the socket headers
#include <mstcpip.h>

namespace platform {

std::optional<TcpStats> ReadTcpStats(const Socket& socket) {
  DWORD version = 0;
  TCP_INFO_v0 info{};
  DWORD returned = 0;
  if (WSAIoctl(static_cast<SOCKET>(socket.handle()), SIO_TCP_INFO, &version, sizeof version, &info,
               sizeof info, &returned, nullptr, nullptr) != 0 ||
      returned < sizeof info || info.State != TCPSTATE_ESTABLISHED) {
    return std::nullopt;
  }
  TcpStats stats;
  stats.round_trip_us = info.RttUs;
  stats.bytes_received = info.BytesIn;
  stats.bytes_acked = info.BytesOut - info.BytesInFlight;
  stats.unacked = info.BytesInFlight > 0;
  return stats;
}

}  // namespace platform
