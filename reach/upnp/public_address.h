// Whether an address seen from the router can be reached from the internet.
#pragma once

#include <string>

namespace reach {

// True for anything but a dotted IPv4 address, and for 0.0.0.0, 10/8, 127/8, 100.64/10,
// 172.16/12 and 192.168/16. Link-local and multicast addresses count as public.
bool IsNonPublicAddress(const std::string& text);

}  // namespace reach
