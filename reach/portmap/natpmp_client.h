// Asking a NAT-PMP server (RFC 6886) for the external address and to map a TCP port.
#pragma once

#include <cstdint>

#include "reach/portmap/port_control_outcome.h"

namespace reach {

// Time one NAT-PMP request may take with its retransmissions, milliseconds: the protocol's
// 250 ms doubling, cut short.
inline constexpr int kNatPmpBudgetMs = 3250;

// The external IPv4 address.
PortControlOutcome NatPmpExternalAddress(const PortControlTarget& target);
// Maps TCP port (asking for the same port outside) for lifetime seconds; 0 deletes it.
PortControlOutcome NatPmpMapTcp(const PortControlTarget& target, uint16_t port, uint32_t lifetime);

}  // namespace reach
