// Outgoing TCP connections by host name or address, shared by the lobby client, the lobby query
// and the router's HTTP client.
#pragma once

#include <cstdint>
#include <string>

#include "platform/socket.h"

namespace netplay {

constexpr int kConnectLimitMs = 10000;  // the whole list of addresses, not each one

// Tries every resolved address in turn, all of them within limit_ms. On failure the socket is
// invalid and *error is "could not find HOST" or "could not connect to HOST". The socket has
// TCP_NODELAY and keep-alive.
platform::Socket ConnectTcp(const std::string& host, uint16_t port, std::string* error,
                            int limit_ms = kConnectLimitMs);

// Like ConnectTcp, but each address gets at most timeout_ms; no error text.
platform::Socket ConnectTcpWithin(const std::string& host, uint16_t port, int timeout_ms);

}  // namespace netplay
