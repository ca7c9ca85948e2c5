// The Join page's public games: peers listed under the public-games info-hash, each asked for
// its lobby information.
#pragma once

#include <string>
#include <vector>

#include "netplay/lobby/lobby_info.h"
#include "reach/dht/dht_lookup.h"

namespace reach {

// Blocks for the whole search (the DHT walk, then up to 3.5 s of lobby queries). Sets error to
// a text for the user, or clears it; an empty list with an empty error means no open game
// answered.
std::vector<netplay::LobbyInfo> FindPublicLobbies(std::string& error);

// The second half: asks the first 64 peers side by side, retrying at 127.0.0.1 a peer that has
// our own public address, and keeps the first answer for each instance_id, in peer order.
std::vector<netplay::LobbyInfo> QueryPublicPeers(const std::vector<DhtPeer>& peers,
                                                 const std::string& external_address);

}  // namespace reach
