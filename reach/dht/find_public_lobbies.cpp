/*
 * Turns one DHT walk into a list of the lobbies that answered. The peers the walk found, with our
 * external address, go to the querying half, which posts a blocking query for each to the shared
 * worker pool and then collects the futures in peer order. That half relies on nothing but its two
 * arguments.
 */
#include "reach/dht/find_public_lobbies.h"

#include <algorithm>
#include <future>
#include <optional>
#include <utility>

#include "netplay/lobby/query_lobby.h"
#include "reach/dht/public_games.h"
#include "workers/worker_pool.h"

namespace reach {
namespace {

constexpr uint64_t kSearchBudgetMs = 8000;
constexpr size_t kMaxPeers = 64;
constexpr int kQueryMs = 2500;
constexpr int kLoopbackQueryMs = 1000;

}  // namespace

std::vector<netplay::LobbyInfo> QueryPublicPeers(const std::vector<DhtPeer>& peers,
                                                 const std::string& external_address) {
  std::vector<std::future<std::optional<netplay::LobbyInfo>>> tasks;
  std::vector<std::pair<size_t, std::future<std::optional<netplay::LobbyInfo>>>> loopback;
  for (size_t i = 0; i < peers.size() && i < kMaxPeers; ++i) {
    const DhtPeer& peer = peers[i];
    tasks.push_back(workers::WorkerPool::Shared().Post(
        [peer] { return netplay::QueryLobby(peer.address, peer.port, kQueryMs); }));
    // Our own public address: the lobby is behind our router, perhaps on this computer, and
    // many routers cannot loop traffic back to their own public side. Asked at the same time,
    // so that the search still ends within one query's limit.
    if (peer.address == external_address) {
      // The index ties this second query to the peer's main one: if peers[2] has our address,
      // tasks holds 3 entries here and the pair stores 2.
      loopback.emplace_back(tasks.size() - 1,
                            workers::WorkerPool::Shared().Post([port = peer.port] {
                              return netplay::QueryLobby("127.0.0.1", port, kLoopbackQueryMs);
                            }));
    }
  }
  std::vector<netplay::LobbyInfo> found;
  for (size_t i = 0; i < tasks.size(); ++i) {
    std::optional<netplay::LobbyInfo> info = tasks[i].get();
    for (auto& [index, task] : loopback) {
      if (index != i) continue;
      std::optional<netplay::LobbyInfo> near = task.get();
      // The loopback answer counts only when the public query gave none.
      if (!info) info = std::move(near);
    }
    if (!info) continue;
    // One lobby may be listed under several addresses or ports. The lowest peer index wins,
    // whichever query finished first.
    const bool seen = std::any_of(found.begin(), found.end(), [&](const netplay::LobbyInfo& f) {
      return f.instance_id == info->instance_id;
    });
    if (!seen) found.push_back(std::move(*info));
  }
  return found;
}

std::vector<netplay::LobbyInfo> FindPublicLobbies(std::string& error) {
  const DhtLookupResult result = DhtLookup(kPublicGamesInfoHash, 0, kSearchBudgetMs);
  // Nodes that answered without naming a peer are no error: they lead to an empty list below.
  if (result.responded == 0) {
    error = "couldn't reach the peer-to-peer network (is UDP blocked on this network?)";
    return {};
  }
  error.clear();
  return QueryPublicPeers(result.peers, result.external_address);
}

}  // namespace reach
