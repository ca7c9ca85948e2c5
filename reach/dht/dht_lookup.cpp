#include "reach/dht/dht_lookup.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <map>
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
constexpr size_t kIdLength = 20;  // node ids and info-hashes

const char* const kPublicBootstrapNodes[] = {
    "router.bittorrent.com:6881",
    "router.utorrent.com:6881",
    "dht.transmissionbt.com:6881",
    "dht.libtorrent.org:25401",
};

int64_t MicrosSince(int64_t start) { return (platform::MonotonicNanos() - start) / 1000; }

bool HasId(const DhtNode& n) { return n.id.size() == kIdLength; }

// The nodes of one walk, indexed as their transaction ids, with what the walk would otherwise
// recount on every turn: the order by distance from the target, how many nodes are in each
// state, and the queries in the order they were sent.
class NodeList {
 public:
  explicit NodeList(std::string_view target) : target_(target) {}

  const DhtNode& operator[](size_t index) const { return nodes_[index]; }
  size_t size() const { return nodes_.size(); }
  // Closest to the target first, the nodes without an id last; equals in the order they came.
  const std::vector<size_t>& order() const { return order_; }
  bool any_fresh() const { return Count(NodeState::kFresh) != 0; }
  int queried_with_id() const { return with_id_[Slot(NodeState::kQueried)]; }
  int queried_without_id() const { return without_id_[Slot(NodeState::kQueried)]; }

  void Add(uint32_t address, uint16_t port, std::string id) {
    if (!PassesAddressFilter(address, port) || nodes_.size() > kMaxNodes) return;
    if (!known_.insert(uint64_t{address} << 16 | port).second) return;
    DhtNode node;
    node.id = std::move(id);
    node.address = platform::SocketAddress::FromIpv4(address, port);
    nodes_.push_back(std::move(node));
    ++Counts(nodes_.back())[Slot(NodeState::kFresh)];
    Place(nodes_.size() - 1);
  }

  void MarkQueried(size_t index, int64_t now) {
    SetState(index, NodeState::kQueried);
    nodes_[index].queried_at = now;
    sent_.push_back(index);
  }

  // Queries unanswered for longer than kQueryTimeoutNs have failed.
  void Expire(int64_t now) {
    while (!sent_.empty()) {
      const DhtNode& n = nodes_[sent_.front()];
      if (n.state == NodeState::kQueried) {
        if (now - n.queried_at <= kQueryTimeoutNs) return;  // and so are all sent after it
        SetState(sent_.front(), NodeState::kFailed);
      }
      sent_.pop_front();
    }
  }

  // An empty id leaves the one the node was listed with.
  void MarkAnswered(size_t index, std::string id, std::string token) {
    DhtNode& n = nodes_[index];
    SetState(index, NodeState::kAnswered);
    n.token = std::move(token);
    if (id.empty() || id == n.id) return;
    order_.erase(Position(index));
    --Counts(n)[Slot(n.state)];
    n.id = std::move(id);
    ++Counts(n)[Slot(n.state)];
    Place(index);
  }

 private:
  using StateCounts = std::array<int, 4>;  // how many nodes are in each NodeState
  static size_t Slot(NodeState state) { return static_cast<size_t>(state); }
  StateCounts& Counts(const DhtNode& n) { return HasId(n) ? with_id_ : without_id_; }
  int Count(NodeState state) const { return with_id_[Slot(state)] + without_id_[Slot(state)]; }

  void SetState(size_t index, NodeState state) {
    DhtNode& n = nodes_[index];
    --Counts(n)[Slot(n.state)];
    n.state = state;
    ++Counts(n)[Slot(n.state)];
  }

  // Closer to the target, or as close and listed earlier.
  bool Before(size_t a, size_t b) const {
    if (IsCloser(nodes_[a], nodes_[b], target_)) return true;
    return !IsCloser(nodes_[b], nodes_[a], target_) && a < b;
  }
  std::vector<size_t>::iterator Position(size_t index) {
    return std::lower_bound(order_.begin(), order_.end(), index,
                            [this](size_t a, size_t b) { return Before(a, b); });
  }
  void Place(size_t index) { order_.insert(Position(index), index); }

  const std::string target_;
  std::vector<DhtNode> nodes_;
  std::unordered_set<uint64_t> known_;  // address and port of every entry
  std::vector<size_t> order_;
  std::deque<size_t> sent_;  // queried nodes, oldest query first; answered ones leave late
  StateCounts with_id_{}, without_id_{};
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

// How far the walk has come among the nodes closest to the target.
struct Closest {
  int answered = 0;      // nodes with an id that answered, going outward, up to kClosest
  bool pending = false;  // one closer than the kClosest-th answered is yet to answer or fail
  bool beyond = false;   // a node with an id is known beyond the kClosest-th answered one
  // kClosest nodes with ids have answered and every node with an id closer than the last of
  // them has answered or failed.
  bool converged() const { return answered >= kClosest && !pending; }
};

class Lookup {
 public:
  Lookup(std::string_view info_hash, platform::Socket socket)
      : target_(info_hash), socket_(std::move(socket)), list_(info_hash) {
    std::mt19937 generator(platform::SecureRandom32());
    own_id_.resize(kIdLength);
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

  // Each turn: expire the late queries, see whether the walk has converged, choose the closest
  // fresh nodes and send to them, then take one answer.
  void Walk(uint64_t budget_ms) {
    // A budget too large for the clock means no deadline; the other limits still end the walk.
    const int64_t start = platform::MonotonicNanos();
    const uint64_t room_ms = static_cast<uint64_t>(INT64_MAX - start) / 1'000'000;
    const int64_t deadline = start + static_cast<int64_t>(std::min(budget_ms, room_ms)) * 1'000'000;
    for (;;) {
      const int64_t now = platform::MonotonicNanos();
      list_.Expire(now);
      const Closest closest = Converge();
      if (result_.queries >= kMaxQueries || now > deadline || closest.converged()) break;
      const int in_flight = InFlight(closest);
      if (in_flight == 0 && !list_.any_fresh()) break;
      Send(Choose(kMaxInFlight - in_flight), now);
      ReceiveAnswer();
    }
    result_.lookup_us = MicrosSince(started_);
  }

  void Announce(uint16_t port) {
    std::vector<const DhtNode*> candidates;
    for (size_t i : list_.order()) {
      if (candidates.size() == static_cast<size_t>(kClosest)) break;
      const DhtNode& n = list_[i];
      if (n.state == NodeState::kAnswered && HasId(n) && !n.token.empty()) {
        candidates.push_back(&n);
      }
    }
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
  Closest Converge() const {
    Closest closest;
    for (size_t i : list_.order()) {
      const DhtNode& n = list_[i];
      if (!HasId(n)) break;  // nor has any after it
      if (closest.answered >= kClosest) {
        closest.beyond = true;
        break;
      }
      if (n.state == NodeState::kAnswered) {
        ++closest.answered;
      } else if (n.state == NodeState::kFresh || n.state == NodeState::kQueried) {
        closest.pending = true;
      }
    }
    return closest;
  }

  // The queries held against kMaxInFlight. Those to nodes without an id (bootstrap nodes not
  // yet answered) stop counting once a node with an id is known beyond the closest answered.
  int InFlight(const Closest& closest) const {
    return list_.queried_with_id() + (closest.beyond ? 0 : list_.queried_without_id());
  }

  // Up to room fresh nodes, closest first.
  std::vector<size_t> Choose(int room) const {
    std::vector<size_t> chosen;
    for (size_t i : list_.order()) {
      if (static_cast<int>(chosen.size()) >= room) break;
      if (list_[i].state == NodeState::kFresh) chosen.push_back(i);
    }
    return chosen;
  }

  void Send(const std::vector<size_t>& chosen, int64_t now) {
    for (size_t i : chosen) {
      const std::string query = BuildGetPeersQuery(
          own_id_, target_, TransactionId(static_cast<uint8_t>(i >> 8), i & 0xFF));
      socket_.SendTo(query.data(), query.size(), list_[i].address);  // a lost send fails in time
      list_.MarkQueried(i, now);
      ++result_.queries;
    }
  }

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
    if (index >= list_.size()) return;
    const DhtNode& node = list_[index];
    if (from.Ipv4() != node.address.Ipv4() || node.state == NodeState::kAnswered) return;

    list_.MarkAnswered(index, std::move(response.id), std::move(response.token));
    ++result_.responded;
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
    // May grow the list: node is not used after this.
    for (CompactNode& c : response.nodes) list_.Add(c.address, c.port, std::move(c.id));
  }

  const int64_t started_ = platform::MonotonicNanos();
  const std::string target_;
  platform::Socket socket_;
  NodeList list_;
  std::string own_id_;
  std::map<std::string, int> tally_;
  DhtLookupResult result_;
};

}  // namespace

bool IsCloser(const DhtNode& a, const DhtNode& b, std::string_view target) {
  if (!HasId(a)) return false;
  if (!HasId(b)) return true;
  for (size_t i = 0; i < kIdLength; ++i) {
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
  if (info_hash.size() != kIdLength || !platform::StartSockets()) return {};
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
