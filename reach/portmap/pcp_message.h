// PCP MAP requests and their answers (RFC 6887), as bytes on the wire.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/socket.h"

namespace reach {

// The UDP port on the gateway that PCP and NAT-PMP servers listen on.
inline constexpr uint16_t kPortControlPort = 5351;
inline constexpr uint8_t kPcpVersion = 2;
inline constexpr uint8_t kPcpOpcodeMap = 1;
inline constexpr uint8_t kProtocolTcp = 6;
// The largest PCP message a server may send.
inline constexpr size_t kPcpMessageLimit = 1100;
inline constexpr size_t kPcpMapSize = 60;  // header 24 + MAP payload 36

// Result codes this client tells apart.
inline constexpr uint8_t kPcpSuccess = 0;
inline constexpr uint8_t kPcpUnsupportedVersion = 1;

// An IPv6 address; IPv4 ones in ::ffff:0:0/96.
using Ip6Bytes = platform::Ipv6Bytes;
using PcpNonce = std::array<uint8_t, 12>;

Ip6Bytes Ipv4Mapped(uint32_t ipv4);  // host byte order in
// The IPv4 address in an IPv4-mapped address; nothing for other IPv6 addresses.
std::optional<uint32_t> MappedIpv4(const Ip6Bytes& address);

struct PcpMapRequest {
  uint32_t lifetime = 0;  // seconds; 0 deletes the mapping
  Ip6Bytes client_address{};
  PcpNonce nonce{};
  uint8_t protocol = kProtocolTcp;
  uint16_t internal_port = 0;
  uint16_t suggested_external_port = 0;
  Ip6Bytes suggested_external_address{};
};

std::string EncodePcpMap(const PcpMapRequest& request);

struct PcpMapAnswer {
  uint8_t version = 0;  // not kPcpVersion: the server speaks another version (or NAT-PMP)
  uint8_t result = 0;
  uint32_t lifetime = 0;
  uint32_t epoch = 0;
  bool has_payload = false;  // error answers may carry the header alone
  PcpNonce nonce{};
  uint8_t protocol = 0;
  uint16_t internal_port = 0;
  uint16_t external_port = 0;
  Ip6Bytes external_address{};
};

// A datagram from the gateway's PCP port. A reply in another version (NAT-PMP's included)
// comes back with that version and kPcpUnsupportedVersion; anything that is not a MAP answer
// gives nothing.
std::optional<PcpMapAnswer> ParsePcpMapAnswer(std::string_view datagram);

}  // namespace reach
