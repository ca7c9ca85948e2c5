#include "reach/portmap/pcp_client.h"

#include "reach/portmap/gateway_exchange.h"

namespace reach {

namespace {

// The client address field must be the source address of the request.
std::optional<Ip6Bytes> AddressBytes(const platform::SocketAddress& address) {
  if (const std::optional<uint32_t> v4 = address.Ipv4()) return Ipv4Mapped(*v4);
  return platform::ParseIpv6(address.Ip());
}

std::string AddressText(const Ip6Bytes& bytes) {
  if (const std::optional<uint32_t> v4 = MappedIpv4(bytes)) return platform::Ipv4ToText(*v4);
  return platform::Ipv6ToText(bytes);
}

}  // namespace

PortControlOutcome PcpMap(const PortControlTarget& target, uint16_t port, uint32_t lifetime,
                          const PcpNonce& nonce) {
  PortControlOutcome outcome;
  const std::optional<Ip6Bytes> client = AddressBytes(target.local);
  if (!client) return outcome;
  PcpMapRequest request;
  request.lifetime = lifetime;
  request.client_address = *client;
  request.nonce = nonce;
  request.internal_port = port;
  request.suggested_external_port = port;
  // "Any address" of the request's own family.
  if (target.local.Ipv4()) request.suggested_external_address = Ipv4Mapped(0);
  const auto matches = [&](const PcpMapAnswer& a) {
    if (a.version != kPcpVersion || !a.has_payload) return true;
    return a.nonce == nonce && a.protocol == kProtocolTcp && a.internal_port == port;
  };
  const GatewayReply reply =
      ExchangeWithGateway(target.local, target.server, EncodePcpMap(request),
                          DoublingWaits(3000, kPcpBudgetMs, 0.1), [&](std::string_view d) {
                            const std::optional<PcpMapAnswer> a = ParsePcpMapAnswer(d);
                            return a && matches(*a);
                          });
  if (reply.end != ExchangeEnd::kAnswered) return outcome;
  const PcpMapAnswer answer = *ParsePcpMapAnswer(reply.datagram);
  if (answer.version != kPcpVersion || answer.result == kPcpUnsupportedVersion) {
    outcome.end = PortControlEnd::kUnsupported;
    return outcome;
  }
  if (answer.result != kPcpSuccess) {
    outcome.end = PortControlEnd::kRefused;
    outcome.result_code = answer.result;
    return outcome;
  }
  outcome.end = PortControlEnd::kDone;
  outcome.external_port = answer.external_port;
  outcome.lifetime = answer.lifetime;
  outcome.external_address = AddressText(answer.external_address);
  return outcome;
}

}  // namespace reach
