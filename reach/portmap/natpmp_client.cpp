#include "reach/portmap/natpmp_client.h"

#include <optional>

#include "reach/portmap/gateway_exchange.h"
#include "reach/portmap/natpmp_message.h"

namespace reach {

namespace {

// Sends request and returns the answer to its opcode, or how the exchange ended without one.
std::optional<NatPmpAnswer> Ask(const PortControlTarget& target, const std::string& request,
                                uint8_t opcode, PortControlOutcome* outcome,
                                const std::function<bool(const NatPmpAnswer&)>& matches) {
  const GatewayReply reply =
      ExchangeWithGateway(target.local, target.server, request,
                          DoublingWaits(250, kNatPmpBudgetMs, 0), [&](std::string_view d) {
                            const std::optional<NatPmpAnswer> a = ParseNatPmpAnswer(d);
                            if (!a) return false;
                            if (a->result == kNatPmpUnsupportedVersion) return true;
                            return a->opcode == opcode && matches(*a);
                          });
  if (reply.end != ExchangeEnd::kAnswered) return std::nullopt;
  const NatPmpAnswer answer = *ParseNatPmpAnswer(reply.datagram);
  if (answer.result == kNatPmpUnsupportedVersion) {
    outcome->end = PortControlEnd::kUnsupported;
  } else if (answer.result != kNatPmpSuccess) {
    outcome->end = PortControlEnd::kRefused;
    outcome->result_code = answer.result;
  } else {
    outcome->end = PortControlEnd::kDone;
    return answer;
  }
  return std::nullopt;
}

}  // namespace

PortControlOutcome NatPmpExternalAddress(const PortControlTarget& target) {
  PortControlOutcome outcome;
  const std::optional<NatPmpAnswer> answer =
      Ask(target, NatPmpAddressRequest(), kNatPmpOpcodeAddress, &outcome,
          [](const NatPmpAnswer&) { return true; });
  if (answer) outcome.external_address = platform::Ipv4ToText(answer->external_address);
  return outcome;
}

PortControlOutcome NatPmpMapTcp(const PortControlTarget& target, uint16_t port, uint32_t lifetime) {
  PortControlOutcome outcome;
  const std::optional<NatPmpAnswer> answer =
      Ask(target, NatPmpMapTcpRequest(port, port, lifetime), kNatPmpOpcodeMapTcp, &outcome,
          [port](const NatPmpAnswer& a) {
            return a.result != kNatPmpSuccess || a.internal_port == port;
          });
  if (answer) {
    outcome.external_port = answer->external_port;
    outcome.lifetime = answer->lifetime;
  }
  return outcome;
}

}  // namespace reach
