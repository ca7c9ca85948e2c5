// The two DHT queries the launcher sends and the parts of the answers it reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace reach {

struct CompactPeer {
  uint32_t address = 0;  // host byte order
  uint16_t port = 0;
};

struct CompactNode {
  std::string id;        // 20 bytes
  uint32_t address = 0;  // host byte order
  uint16_t port = 0;
};

// The fields of a get_peers answer; absent or malformed optional fields are left empty.
struct GetPeersResponse {
  std::string transaction_id;  // 2 bytes
  std::string requester_ip;    // dotted text of the 'ip' field, or empty
  std::string id;              // 20 bytes or empty
  std::string token;
  std::vector<CompactPeer> peers;
  std::vector<CompactNode> nodes;
};

// Fixed 95 bytes. Ids and the info-hash are 20 bytes, the transaction id 2.
std::string BuildGetPeersQuery(std::string_view node_id, std::string_view info_hash,
                               std::string_view transaction_id);
// implied_port is always 0: the node lists the datagram's source address with this port.
std::string BuildAnnouncePeerQuery(std::string_view node_id, std::string_view info_hash,
                                   uint16_t port, std::string_view token,
                                   std::string_view transaction_id);

// True for a response ('y' "r", 2-byte 't', dictionary 'r'); errors and queries are false.
bool ReadGetPeersResponse(std::string_view datagram, GetPeersResponse* out);
// A response whose transaction id starts with 0xFF, the mark of our announce_peer queries.
bool IsAnnounceAck(std::string_view datagram);

}  // namespace reach
