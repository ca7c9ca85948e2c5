// The one way a lobby or a game opens its listening port.
#pragma once

#include <cstdint>
#include <string>

#include "platform/socket.h"

namespace netplay {

constexpr int kGameListenBacklog = 16;  // a burst of strangers does not crowd out a joiner's SYN

// Listens on every address of port: one dual-stack IPv6 socket, or IPv4 alone on a machine
// without IPv6. A port another program listens on is refused on every OS. An invalid socket and
// the error text on failure.
platform::Socket OpenGameListener(uint16_t port, std::string* error);

}  // namespace netplay
