#include "reach/dht/dht_lookup.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <numeric>
#include <random>
#include <unordered_set>

#include "platform/clock.h"
#include "platform/random.h"
#include "reach/dht/krpc.h"

namespace reach {
namespace {

constexpr size_t kMaxNodes = 2000;  // refused once the list holds more than this
constexpr int64_t kQueryTimeoutNs = 1'500'000'000;
constexpr int kReceiveWaitMs = 100;
constexpr int kMaxQueries = 400;
constexpr int kClosest = 8;
constexpr int kMaxInFlight = 10;
constexpr size_t kLookupBuffer = 2048;
constexpr size_t kAckBuffer = 512;

const char* const kPublicBootstrapNodes[] = {
    "router.bittorrent.com:6881",
    "router.utorrent.com:6881",
    "dht.transmissionbt.com:6881",
    "dht.libtorrent.org:25401",
};

int64_t MicrosSince(int64_t start) { return (platform::MonotonicNanos() - start) / 1000; }

class NodeList {
 public:
  std::vector<DhtNode>& nodes() { return nodes_; }

  void Add(uint32_t address, uint16_t port, std::string id) {
    if (!PassesAddressFilter(address, port) || nodes_.size() > kMaxNodes) return;
    if (!known_.insert(uint64_t{address} << 16 | port).second) return;
    DhtNode node;
    node.id = std::move(id);
    node.address = platform::SocketAddress::FromIpv4(address, port);
    nodes_.push_back(std::move(node));
  }

 private:
  std::vector<DhtNode> nodes_;
  std::unordered_set<uint64_t> known_;  // address and port of every entry
};

std::string TransactionId(uint8_t high, uint8_t low) {
  return std::string{static_cast<char>(high), static_cast<char>(low)};
}

// Splits "host:port" at its last colon; false for a missing or out-of-range port.
bool SplitHostPort(const std::string& entry, std::string* host, uint16_t* port) {
  const size_t colon = entry.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == entry.size()) return false;
  unsigned long value = 0;
  for (size_t i = colon + 1; i < entry.size(); ++i) {
    if (entry[i] < '0' || entry[i] > '9' || value > 65535) return false;
    value = value * 10 + static_cast<unsigned long>(entry[i] - '0');
  }
  if (value == 0 || value > 65535) return false;
  *host = entry.substr(0, colon);
  *port = static_cast<uint16_t>(value);
  return true;
}

std::string PickExternalAddress(const std::map<std::string, int>& tally) {
  std::string best;
  int votes = 0;
  for (const auto& [address, count] : tally) {
    if (count > votes) {  // strictly more: on a tie the earlier text stays
      best = address;
      votes = count;
    }
  }
  return best;
}

class Lookup {
 public:
  Lookup(std::string_view info_hash, platform::Socket socket)
      : target_(info_hash), socket_(std::move(socket)) {
    std::mt19937 generator(platform::SecureRandom32());
    own_id_.resize(20);
    for (char& c : own_id_) c = static_cast<char>(generator() & 0xFF);
  }

  void AddBootstrapNodes() {
    for (const std::string& entry : DhtBootstrapNodes()) {
      std::string host;
      uint16_t port = 0;
      if (!SplitHostPort(entry, &host, &port)) continue;
      bool ok = false;
      for (const platform::SocketAddress& a : platform::Resolve(
               host, port, platform::SocketType::kDatagram, platform::AddressFamily::kIPv4, &ok)) {
        if (auto ip = a.Ipv4()) list_.Add(*ip, port, std::string());
      }
    }
  }

  void Walk(uint64_t budget_ms) {
    // A budget too large for the clock means no deadline; the other limits still end the walk.
    const int64_t start = platform::MonotonicNanos();
    const uint64_t room_ms = static_cast<uint64_t>(INT64_MAX - start) / 1'000'000;
    const int64_t deadline = start + static_cast<int64_t>(std::min(budget_ms, room_ms)) * 1'000'000;
    std::vector<DhtNode>& nodes = list_.nodes();
    std::vector<size_t> order;
    for (;;) {
      const int64_t now = platform::MonotonicNanos();
      for (DhtNode& n : nodes) {
        if (n.state == NodeState::queried && now - n.queried_at > kQueryTimeoutNs) {
          n.state = NodeState::failed;
        }
      }
      order.resize(nodes.size());
      std::iota(order.begin(), order.end(), size_t{0});
      std::sort(order.begin(), order.end(),
                [&](size_t a, size_t b) { return IsCloser(nodes[a], nodes[b], target_); });

      // Converged once, going outward from the target, 8 nodes with ids have answered and every
      // node with an id closer than the eighth has answered or failed.
      int answered_close = 0;
      bool pending = false;
      int in_flight = 0;
      for (size_t i : order) {
        const DhtNode& n = nodes[i];
        if (n.id.size() != 20) {
          if (n.state == NodeState::queried) ++in_flight;
          continue;
        }
        if (answered_close >= kClosest) break;
        if (n.state == NodeState::answered) {
          ++answered_close;
        } else if (n.state == NodeState::fresh || n.state == NodeState::queried) {
          pending = true;
        }
      }
      bool any_fresh = false;
      for (const DhtNode& n : nodes) {
        if (n.id.size() == 20 && n.state == NodeState::queried) ++in_flight;
        any_fresh = any_fresh || n.state == NodeState::fresh;
      }
      if (result_.queries >= kMaxQueries || now > deadline ||
          (answered_close >= kClosest && !pending)) {
        break;
      }
      if (in_flight == 0 && !any_fresh) break;

      for (size_t i : order) {
        if (in_flight >= kMaxInFlight) break;
        DhtNode& n = nodes[i];
        if (n.state != NodeState::fresh) continue;
        const std::string query = BuildGetPeersQuery(
            own_id_, target_, TransactionId(static_cast<uint8_t>(i >> 8), i & 0xFF));
        socket_.SendTo(query.data(), query.size(), n.address);  // a lost send fails in time
        n.state = NodeState::queried;
        n.queried_at = now;
        ++in_flight;
        ++result_.queries;
      }
      ReceiveAnswer();
    }
    result_.lookup_us = MicrosSince(started_);
  }

  void Announce(uint16_t port) {
    std::vector<const DhtNode*> candidates;
    for (const DhtNode& n : list_.nodes()) {
      if (n.state == NodeState::answered && n.id.size() == 20 && !n.token.empty()) {
        candidates.push_back(&n);
      }
    }
    std::sort(candidates.begin(), candidates.end(),
              [&](const DhtNode* a, const DhtNode* b) { return IsCloser(*a, *b, target_); });
    if (candidates.size() > kClosest) candidates.resize(kClosest);
    for (size_t k = 0; k < candidates.size(); ++k) {
      const std::string query =
          BuildAnnouncePeerQuery(own_id_, target_, port, candidates[k]->token,
                                 TransactionId(0xFF, static_cast<uint8_t>(k)));
      socket_.SendTo(query.data(), query.size(), candidates[k]->address);
    }
    const int64_t last_send = platform::MonotonicNanos();
    char buffer[kAckBuffer];
    while (platform::MonotonicNanos() - last_send < kQueryTimeoutNs &&
           result_.announced < static_cast<int32_t>(candidates.size())) {
      size_t full = 0;
      const long n = socket_.ReceiveFrom(buffer, sizeof buffer, nullptr, &full);
      if (n < 0 || full > sizeof buffer) continue;
      if (IsAnnounceAck(std::string_view(buffer, static_cast<size_t>(n)))) ++result_.announced;
    }
  }

  DhtLookupResult Finish() {
    socket_.Close();
    result_.external_address = PickExternalAddress(tally_);
    return std::move(result_);
  }

 private:
  void ReceiveAnswer() {
    char buffer[kLookupBuffer];
    platform::SocketAddress from;
    size_t full = 0;
    const long n = socket_.ReceiveFrom(buffer, sizeof buffer, &from, &full);
    if (n < 0 || full > sizeof buffer) return;  // a longer datagram arrives cut: drop it
    GetPeersResponse response;
    if (!ReadGetPeersResponse(std::string_view(buffer, static_cast<size_t>(n)), &response)) return;
    const size_t index = static_cast<uint8_t>(response.transaction_id[0]) << 8 |
                         static_cast<uint8_t>(response.transaction_id[1]);
    std::vector<DhtNode>& nodes = list_.nodes();
    if (index >= nodes.size()) return;
    DhtNode& node = nodes[index];
    if (from.Ipv4() != node.address.Ipv4() || node.state == NodeState::answered) return;

    node.state = NodeState::answered;
    ++result_.responded;
    if (!response.id.empty()) node.id = response.id;
    node.token = response.token;
    if (!response.requester_ip.empty()) ++tally_[response.requester_ip];
    for (const CompactPeer& p : response.peers) {
      if (!PassesAddressFilter(p.address, p.port)) continue;
      DhtPeer peer{platform::Ipv4ToText(p.address), p.port};
      if (std::find(result_.peers.begin(), result_.peers.end(), peer) != result_.peers.end()) {
        continue;
      }
      result_.peers.push_back(std::move(peer));
      if (result_.first_peer_us < 0) result_.first_peer_us = MicrosSince(started_);
    }
    // May grow the vector: node is not used after this.
    for (CompactNode& c : response.nodes) list_.Add(c.address, c.port, std::move(c.id));
  }

  const int64_t started_ = platform::MonotonicNanos();
  const std::string target_;
  platform::Socket socket_;
  std::string own_id_;
  NodeList list_;
  std::map<std::string, int> tally_;
  DhtLookupResult result_;
};

}  // namespace

bool IsCloser(const DhtNode& a, const DhtNode& b, std::string_view target) {
  if (a.id.size() != 20) return false;
  if (b.id.size() != 20) return true;
  for (size_t i = 0; i < 20; ++i) {
    const uint8_t da = static_cast<uint8_t>(a.id[i] ^ target[i]);
    const uint8_t db = static_cast<uint8_t>(b.id[i] ^ target[i]);
    if (da != db) return da < db;
  }
  return false;
}

bool PassesAddressFilter(uint32_t address, uint16_t port) {
  if (port == 0 || address == 0) return false;
  const uint32_t a = address >> 24;
  if (a == 10 || a == 127 || a >= 224) return false;
  if ((address & 0xFFF00000u) == 0xAC100000u) return false;  // 172.16.0.0/12
  if ((address & 0xFFFF0000u) == 0xC0A80000u) return false;  // 192.168.0.0/16
  return true;
}

std::vector<std::string> DhtBootstrapNodes() {
  const char* custom = std::getenv("QUINTORA_DHT_BOOTSTRAP");
  if (!custom) return {std::begin(kPublicBootstrapNodes), std::end(kPublicBootstrapNodes)};
  std::vector<std::string> out;
  std::string_view rest = custom;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (!item.empty()) out.emplace_back(item);
  }
  return out;
}

DhtLookupResult DhtLookup(std::string_view info_hash, uint16_t announce_port, uint64_t budget_ms) {
  if (info_hash.size() != 20 || !platform::StartSockets()) return {};
  platform::Socket socket =
      platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kDatagram);
  if (!socket) return {};
  socket.Bind(platform::SocketAddress::FromIpv4(0, 0));
  socket.SetReceiveTimeout(kReceiveWaitMs);
  Lookup lookup(info_hash, std::move(socket));
  lookup.AddBootstrapNodes();
  lookup.Walk(budget_ms);
  if (announce_port != 0) lookup.Announce(announce_port);
  return lookup.Finish();
}

}  // namespace reach
