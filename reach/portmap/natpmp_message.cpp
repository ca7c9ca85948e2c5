#include "reach/portmap/natpmp_message.h"

#include "reach/portmap/pcp_message.h"
#include "reach/portmap/wire_bytes.h"

namespace reach {

std::string NatPmpAddressRequest() { return std::string(2, '\0'); }

std::string NatPmpMapTcpRequest(uint16_t internal_port, uint16_t suggested_external_port,
                                uint32_t lifetime) {
  std::string out;
  out += '\0';  // version
  out += static_cast<char>(kNatPmpOpcodeMapTcp);
  AppendBig16(&out, 0);
  AppendBig16(&out, internal_port);
  AppendBig16(&out, lifetime == 0 ? 0 : suggested_external_port);
  AppendBig32(&out, lifetime);
  return out;
}

std::optional<NatPmpAnswer> ParseNatPmpAnswer(std::string_view d) {
  if (d.size() < 4 || d.size() > kPcpMessageLimit) return std::nullopt;
  NatPmpAnswer a;
  const uint8_t opcode = static_cast<uint8_t>(d[1]);
  if (d[0] != 0) {
    a.opcode = opcode & 0x7F;
    a.result = kNatPmpUnsupportedVersion;
    return a;
  }
  if ((opcode & 0x80) == 0) return std::nullopt;  // a request, not an answer
  a.opcode = opcode & 0x7F;
  a.result = ReadBig16(d, 2);
  if (d.size() >= 8) a.epoch = ReadBig32(d, 4);
  // The other fields mean something only on success, and must then be there.
  if (a.result != kNatPmpSuccess) return a;
  if (a.opcode == kNatPmpOpcodeAddress) {
    if (d.size() < 12) return std::nullopt;
    a.external_address = ReadBig32(d, 8);
    return a;
  }
  if (d.size() < 16) return std::nullopt;
  a.internal_port = ReadBig16(d, 8);
  a.external_port = ReadBig16(d, 10);
  a.lifetime = ReadBig32(d, 12);
  return a;
}

}  // namespace reach
