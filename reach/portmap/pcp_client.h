// Asking a PCP server (RFC 6887) to map a TCP port, renew it or delete it.
#pragma once

#include <cstdint>

#include "reach/portmap/pcp_message.h"
#include "reach/portmap/port_control_outcome.h"

namespace reach {

// Time one PCP request may take with its retransmissions, milliseconds.
inline constexpr int kPcpBudgetMs = 4000;

// Maps TCP port (the same port outside) for lifetime seconds; lifetime 0 deletes the mapping.
// A renewal or deletion must carry the nonce the mapping was made with.
PortControlOutcome PcpMap(const PortControlTarget& target, uint16_t port, uint32_t lifetime,
                          const PcpNonce& nonce);

}  // namespace reach
