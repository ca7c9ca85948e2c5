// One self-contained get_peers walk on the BitTorrent mainline DHT, optionally ending with
// announce_peer. Nothing is kept between calls: no routing table, node id or socket.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/socket.h"

namespace reach {

enum class NodeState { kFresh, kQueried, kAnswered, kFailed };

struct DhtNode {
  std::string id;  // empty or 20 bytes
  platform::SocketAddress address;
  NodeState state = NodeState::kFresh;
  int64_t queried_at = 0;  // steady clock, nanoseconds
  std::string token;
};

struct DhtPeer {
  std::string address;  // dotted IPv4
  uint16_t port = 0;
  bool operator==(const DhtPeer&) const = default;
};

struct DhtLookupResult {
  std::vector<DhtPeer> peers;    // first seen first, no duplicates
  std::string external_address;  // most reported; ties go to the text that sorts first
  int32_t responded = 0;
  int32_t announced = 0;
  // What the run cost, for diagnostics and benchmarks.
  int32_t queries = 0;         // get_peers sent
  int64_t first_peer_us = -1;  // from the start of the call; -1 when no peer came
  int64_t lookup_us = 0;       // until the walk (before any announce) ended
};

// Blocks for at most the budget plus one 100 ms receive, the announce phase (1.5 s after its
// last send) and the time the bootstrap names take to resolve. announce_port 0: no announce.
DhtLookupResult DhtLookup(std::string_view info_hash, uint16_t announce_port, uint64_t budget_ms);

// The starting nodes as "host:port": four public bootstrap hosts, or the comma-separated list in
// QUINTORA_DHT_BOOTSTRAP when that is set.
std::vector<std::string> DhtBootstrapNodes();

// True when a's id is closer to target than b's (XOR distance); entries without a 20-byte id
// come after all others.
bool IsCloser(const DhtNode& a, const DhtNode& b, std::string_view target);

// Refuses port 0, 0.0.0.0, the private and loopback ranges, and multicast and above.
bool PassesAddressFilter(uint32_t address, uint16_t port);

}  // namespace reach
