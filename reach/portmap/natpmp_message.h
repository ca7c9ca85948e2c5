// NAT-PMP requests and their answers (RFC 6886), as bytes on the wire.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace reach {

inline constexpr uint8_t kNatPmpOpcodeAddress = 0;
inline constexpr uint8_t kNatPmpOpcodeMapTcp = 2;
inline constexpr uint16_t kNatPmpSuccess = 0;
inline constexpr uint16_t kNatPmpUnsupportedVersion = 1;

std::string NatPmpAddressRequest();
// lifetime 0 deletes the mapping (the suggested port is then 0 as the protocol asks).
std::string NatPmpMapTcpRequest(uint16_t internal_port, uint16_t suggested_external_port,
                                uint32_t lifetime);

struct NatPmpAnswer {
  uint8_t opcode = 0;  // the request's opcode, without the answer bit
  uint16_t result = 0;
  uint32_t epoch = 0;
  uint32_t external_address = 0;  // address answers; host byte order
  uint16_t internal_port = 0;     // mapping answers
  uint16_t external_port = 0;
  uint32_t lifetime = 0;
};

// A datagram from the gateway's NAT-PMP port. An answer in another version (a PCP-only server)
// gives kNatPmpUnsupportedVersion; anything malformed gives nothing.
std::optional<NatPmpAnswer> ParseNatPmpAnswer(std::string_view datagram);

}  // namespace reach
