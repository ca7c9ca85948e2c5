#include "reach/portmap/pcp_message.h"

#include <algorithm>

#include "reach/portmap/wire_bytes.h"

namespace reach {

Ip6Bytes Ipv4Mapped(uint32_t ipv4) {
  Ip6Bytes out{};
  out[10] = out[11] = 0xFF;
  for (int i = 0; i < 4; ++i) out[12 + i] = static_cast<uint8_t>(ipv4 >> (24 - 8 * i));
  return out;
}

std::optional<uint32_t> MappedIpv4(const Ip6Bytes& address) {
  for (int i = 0; i < 10; ++i) {
    if (address[i] != 0) return std::nullopt;
  }
  if (address[10] != 0xFF || address[11] != 0xFF) return std::nullopt;
  return ReadBig32(std::string_view(reinterpret_cast<const char*>(address.data()) + 12, 4), 0);
}

std::string EncodePcpMap(const PcpMapRequest& r) {
  std::string out;
  out += static_cast<char>(kPcpVersion);
  out += static_cast<char>(kPcpOpcodeMap);  // R bit clear: a request
  AppendBig16(&out, 0);
  AppendBig32(&out, r.lifetime);
  out.append(reinterpret_cast<const char*>(r.client_address.data()), r.client_address.size());
  out.append(reinterpret_cast<const char*>(r.nonce.data()), r.nonce.size());
  out += static_cast<char>(r.protocol);
  out.append(3, '\0');
  AppendBig16(&out, r.internal_port);
  AppendBig16(&out, r.suggested_external_port);
  out.append(reinterpret_cast<const char*>(r.suggested_external_address.data()),
             r.suggested_external_address.size());
  return out;
}

std::optional<PcpMapAnswer> ParsePcpMapAnswer(std::string_view d) {
  if (d.size() < 4 || d.size() > kPcpMessageLimit) return std::nullopt;
  PcpMapAnswer a;
  a.version = static_cast<uint8_t>(d[0]);
  if (a.version != kPcpVersion) {
    // A server of another version answers with its own; all that matters is that it cannot
    // serve this one.
    a.result = kPcpUnsupportedVersion;
    return a;
  }
  const uint8_t opcode = static_cast<uint8_t>(d[1]);
  if (d.size() < 24 || d.size() % 4 != 0 || opcode != (0x80 | kPcpOpcodeMap)) return std::nullopt;
  a.result = static_cast<uint8_t>(d[3]);
  a.lifetime = ReadBig32(d, 4);
  a.epoch = ReadBig32(d, 8);
  if (d.size() < kPcpMapSize) {
    if (a.result == kPcpSuccess) return std::nullopt;  // success always carries the payload
    return a;
  }
  a.has_payload = true;
  std::copy_n(d.begin() + 24, a.nonce.size(), a.nonce.begin());
  a.protocol = static_cast<uint8_t>(d[36]);
  a.internal_port = ReadBig16(d, 40);
  a.external_port = ReadBig16(d, 42);
  std::copy_n(d.begin() + 44, a.external_address.size(), a.external_address.begin());
  return a;
}

}  // namespace reach
