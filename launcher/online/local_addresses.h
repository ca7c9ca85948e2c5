// This computer's IPv4 addresses as the lobby screen and the router job use them.
#pragma once

#include <string>
#include <vector>

#include "platform/adapters.h"

namespace launcher {

// Addresses of adapters that are up and not loopback, link-local ones left out: those of
// adapters with a default gateway when there are any, else the others, in adapter order.
std::vector<std::string> LocalAddresses(const std::vector<platform::Ipv4Adapter>& adapters);

}  // namespace launcher
