// What the host's lobby screen says about reaching this computer through the router.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "reach/upnp/router_port.h"

namespace reach {

// The address friends on the internet can use: the router's external address when it is
// public, else the public announcer's when that one is; empty when neither is.
std::string PublicAddress(const std::optional<RouterPort>& result,
                          const std::string& announcer_external_address);

// The one line of advice. first_local_address is empty when this computer has none;
// public_address is what PublicAddress chose.
std::string RouterLine(uint16_t port, bool job_running, const std::optional<RouterPort>& result,
                       const std::string& first_local_address, const std::string& public_address);

}  // namespace reach
