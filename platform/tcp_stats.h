// What the OS's TCP knows about one connection: the round trip and how many bytes went each
// way, so that a quiet peer can be told from a dead one.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/socket.h"

namespace platform {

struct TcpStats {
  int64_t round_trip_us = 0;    // the smoothed estimate
  uint64_t bytes_received = 0;  // payload bytes that came from the peer
  uint64_t bytes_acked = 0;     // payload bytes of ours that the peer acknowledged
  bool unacked = false;         // some sent bytes still wait for their acknowledgement
};

// Nothing when the OS does not tell (or the socket is not a connected TCP socket).
std::optional<TcpStats> ReadTcpStats(const Socket& socket);

}  // namespace platform
