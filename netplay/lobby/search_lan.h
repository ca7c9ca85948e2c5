// Finds the lobbies on the local networks by broadcast.
#pragma once

#include <vector>

#include "netplay/lobby/lobby_info.h"

namespace netplay {

// Asks every local network (and this computer) and collects answers for limit_ms, in order of
// first arrival, one entry per answering process, under a non-loopback address when one answered.
std::vector<LobbyInfo> SearchLan(int limit_ms);

// Where the query goes: each adapter's directed broadcast, then the limited broadcast and
// loopback. Host byte order.
std::vector<uint32_t> LanSearchTargets();

}  // namespace netplay
