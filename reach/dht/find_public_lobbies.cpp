#include "reach/dht/find_public_lobbies.h"

#include <algorithm>
#include <future>
#include <optional>

#include "netplay/lobby/query_lobby.h"
#include "reach/dht/public_games.h"
#include "reach/dht/worker_pool.h"

namespace netplay {
namespace {

constexpr uint64_t kSearchBudgetMs = 8000;
constexpr size_t kMaxPeers = 64;
constexpr int kQueryMs = 2500;
constexpr int kLoopbackQueryMs = 1000;

}  // namespace

std::vector<LobbyInfo> QueryPublicPeers(const std::vector<DhtPeer>& peers,
                                        const std::string& external_address) {
  std::vector<std::future<std::optional<LobbyInfo>>> tasks;
  for (size_t i = 0; i < peers.size() && i < kMaxPeers; ++i) {
    tasks.push_back(WorkerPool::Shared().Post([peer = peers[i], external_address] {
      std::optional<LobbyInfo> info = QueryLobby(peer.address, peer.port, kQueryMs);
      // Our own public address: the lobby is behind our router, perhaps on this computer, and
      // many routers cannot loop traffic back to their own public side.
      if (!info && peer.address == external_address) {
        info = QueryLobby("127.0.0.1", peer.port, kLoopbackQueryMs);
      }
      return info;
    }));
  }
  std::vector<LobbyInfo> found;
  for (auto& task : tasks) {
    std::optional<LobbyInfo> info = task.get();
    if (!info) continue;
    const bool seen = std::any_of(found.begin(), found.end(), [&](const LobbyInfo& f) {
      return f.instance_id == info->instance_id;
    });
    if (!seen) found.push_back(std::move(*info));
  }
  return found;
}

std::vector<LobbyInfo> FindPublicLobbies(std::string& error) {
  const DhtLookupResult result = DhtLookup(kPublicGamesInfoHash, 0, kSearchBudgetMs);
  if (result.responded == 0) {
    error = "couldn't reach the peer-to-peer network (is UDP blocked on this network?)";
    return {};
  }
  error.clear();
  return QueryPublicPeers(result.peers, result.external_address);
}

}  // namespace netplay
