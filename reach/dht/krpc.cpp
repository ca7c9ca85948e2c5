/*
 * Writes the two DHT queries as bencode text and picks the needed fields out of the answers. Both
 * readers first pass one shared check for a response with a 2-byte transaction id; then one copies
 * fields into a plain struct and the other tests only the id's first byte. No state is kept, so
 * matching an answer to its query is left to the caller.
 */
#include "reach/dht/krpc.h"

#include "platform/socket.h"
#include "reach/dht/bencode.h"

namespace reach {
namespace {

// Needs at least 4 bytes and ignores any after them. The casts matter where char is signed: a byte
// such as 0xC0 would otherwise be a negative number.
uint32_t BigEndian32(std::string_view b) {
  return uint32_t{static_cast<uint8_t>(b[0])} << 24 | uint32_t{static_cast<uint8_t>(b[1])} << 16 |
         uint32_t{static_cast<uint8_t>(b[2])} << 8 | uint32_t{static_cast<uint8_t>(b[3])};
}

uint16_t BigEndian16(std::string_view b) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[0]) << 8 | static_cast<uint8_t>(b[1]));
}

// The top-level dictionary of a response, or nullptr.
const BencodeDict* ResponseDict(std::string_view datagram, BencodeValue* top) {
  size_t cursor = 0;
  if (!ParseBencode(datagram, &cursor, top, 0) || top->kind != BencodeKind::kDict) return nullptr;
  if (DictString(top->dict, "y") != "r" || DictString(top->dict, "t").size() != 2) return nullptr;
  // Points into *top, so top must outlive every use of the result.
  return &top->dict;
}

}  // namespace

std::string BuildGetPeersQuery(std::string_view node_id, std::string_view info_hash,
                               std::string_view transaction_id) {
  std::string q;
  q.reserve(95);
  // The lengths 20 and 2 are literals, so arguments of other sizes would break the bencode. Keys
  // stand in sorted order, as the format demands.
  q.append("d1:ad2:id20:").append(node_id).append("9:info_hash20:").append(info_hash);
  q.append("e1:q9:get_peers1:t2:").append(transaction_id).append("1:y1:qe");
  return q;
}

std::string BuildAnnouncePeerQuery(std::string_view node_id, std::string_view info_hash,
                                   uint16_t port, std::string_view token,
                                   std::string_view transaction_id) {
  std::string q;
  q.append("d1:ad2:id20:").append(node_id);
  q.append("12:implied_porti0e9:info_hash20:").append(info_hash);
  q.append("4:porti").append(std::to_string(port)).append("e5:token");
  // A token has no fixed size, so its length is written out: 8 bytes give 5:token8: and then the
  // token.
  q.append(std::to_string(token.size())).append(":").append(token);
  q.append("e1:q13:announce_peer1:t2:").append(transaction_id).append("1:y1:qe");
  return q;
}

bool ReadGetPeersResponse(std::string_view datagram, GetPeersResponse* out) {
  BencodeValue top;
  const BencodeDict* dict = ResponseDict(datagram, &top);
  if (!dict) return false;
  const BencodeValue* r = DictFind(*dict, "r");
  if (!r || r->kind != BencodeKind::kDict) return false;
  *out = GetPeersResponse{};
  out->transaction_id = DictString(*dict, "t");
  const std::string ip = DictString(*dict, "ip");
  if (ip.size() == 6) out->requester_ip = platform::Ipv4ToText(BigEndian32(ip));
  out->id = DictString(r->dict, "id");
  if (out->id.size() != 20) out->id.clear();
  out->token = DictString(r->dict, "token");
  const BencodeValue* values = DictFind(r->dict, "values");
  if (values && values->kind == BencodeKind::kList) {
    for (const BencodeValue& v : values->list) {
      if (v.kind != BencodeKind::kString || v.text.size() != 6) continue;
      out->peers.push_back({BigEndian32(v.text), BigEndian16(std::string_view(v.text).substr(4))});
    }
  }
  const std::string nodes = DictString(r->dict, "nodes");
  // An entry is 20 bytes of id, 4 of address and 2 of port. An incomplete tail is dropped: 60
  // bytes give entries at 0 and 26, then 52 + 26 = 78 ends the loop.
  for (size_t at = 0; at + 26 <= nodes.size(); at += 26) {
    const std::string_view n = std::string_view(nodes).substr(at, 26);
    out->nodes.push_back(
        {std::string(n.substr(0, 20)), BigEndian32(n.substr(20)), BigEndian16(n.substr(24))});
  }
  return true;
}

bool IsAnnounceAck(std::string_view datagram) {
  BencodeValue top;
  const BencodeDict* dict = ResponseDict(datagram, &top);
  // Reading [0] relies on ResponseDict having required a 2-byte 't'.
  return dict && static_cast<uint8_t>(DictString(*dict, "t")[0]) == 0xFF;
}

}  // namespace reach
