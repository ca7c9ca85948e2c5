// The one-shot information query that any game port answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "netplay/lobby/lobby_info.h"

namespace netplay {

// Connects within timeout_ms, sends kInfoQuery and reads one frame with the same receive limit.
// The answer's address is the queried host text; nothing for any other answer or a failure.
std::optional<LobbyInfo> QueryLobby(const std::string& host, uint16_t port, int timeout_ms);

}  // namespace netplay
