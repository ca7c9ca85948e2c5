/*
 * Plays DHT nodes over real UDP sockets and builds the bencoded messages they send. A node's
 * thread parses each datagram, records the query in a list shared with the test under a mutex, and
 * passes it to the test's script. The replies wait in a list owned by the thread until they are
 * due, then leave from the queried socket, another port or another address. The sockets must be
 * bound before the thread starts, and the thread joined before they are destroyed.
 */
#include "tests/dht/scripted_node.h"

#include <algorithm>

#include "reach/dht/bencode.h"

namespace reach::testing {
namespace {

std::string Ipv4Bytes(const std::string& ip) {
  const uint32_t a = platform::ParseIpv4(ip).value();
  return {char(a >> 24), char(a >> 16), char(a >> 8), char(a)};
}

// High byte first, as on the wire: 6881 is 0x1AE1 and gives 0x1A, 0xE1.
std::string PortBytes(uint16_t port) { return {char(port >> 8), char(port)}; }

platform::Socket BoundUdp(const std::string& ip, uint16_t port) {
  platform::Socket s =
      platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kDatagram);
  s.Bind(*platform::SocketAddress::FromIp(ip, port));
  // The short timeout lets Run come round about every 20 ms to send due replies and look at stop_,
  // even when no query arrives.
  s.SetReceiveTimeout(20);
  return s;
}

}  // namespace

std::string Bencoded(const std::string& text) { return std::to_string(text.size()) + ":" + text; }

std::string CompactNodeEntry(const std::string& id, const std::string& ip, uint16_t port) {
  return id + Ipv4Bytes(ip) + PortBytes(port);
}

std::string CompactPeerEntry(const std::string& ip, uint16_t port) {
  return Ipv4Bytes(ip) + PortBytes(port);
}

// Bencoded dictionaries need their keys in sorted order, so the order of the appends matters.
// Empty fields are left out, except the id and the transaction id.
std::string EncodeAnswer(const std::string& transaction_id, const Answer& a) {
  std::string r = "d2:id" + Bencoded(a.id);
  if (!a.nodes.empty()) r += "5:nodes" + Bencoded(a.nodes);
  if (!a.token.empty()) r += "5:token" + Bencoded(a.token);
  if (!a.values.empty()) {
    r += "6:valuesl";
    for (const std::string& v : a.values) r += Bencoded(v);
    r += "e";
  }
  r += "e";
  std::string top = "d";
  if (!a.ip.empty()) top += "2:ip" + Bencoded(CompactPeerEntry(a.ip, 6881));
  if (!a.padding.empty()) top += "1:p" + Bencoded(a.padding);
  return top + "1:r" + r + "1:t" + Bencoded(transaction_id) + "1:y1:re";
}

std::string EncodeAck(const std::string& transaction_id) {
  return "d1:rd2:id20:" + std::string(20, 'A') + "e1:t" + Bencoded(transaction_id) + "1:y1:re";
}

ScriptedNode::ScriptedNode(const std::string& ip, uint16_t port, Script script)
    : ip_(ip), port_(port), script_(std::move(script)) {
  socket_ = BoundUdp(ip, port);
  other_port_ = BoundUdp(ip, 0);
  const uint32_t a = platform::ParseIpv4(ip).value();
  other_address_ = BoundUdp(platform::Ipv4ToText(a + 100), 0);
  thread_ = std::thread([this] { Run(); });
}

ScriptedNode::~ScriptedNode() {
  stop_ = true;
  socket_.Shutdown();
  thread_.join();
}

std::vector<ReceivedQuery> ScriptedNode::queries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queries_;
}

void ScriptedNode::Run() {
  std::vector<Pending> pending;
  while (!stop_) {
    // Taken before the wait for a datagram. Due times count from here, so a reply with no delay
    // goes out on the next pass.
    const auto now = std::chrono::steady_clock::now();
    for (auto it = pending.begin(); it != pending.end();) {
      if (it->due > now) {
        ++it;
        continue;
      }
      platform::Socket& s = it->reply.from == SendFrom::kOtherPort      ? other_port_
                            : it->reply.from == SendFrom::kOtherAddress ? other_address_
                                                                        : socket_;
      s.SendTo(it->reply.bytes.data(), it->reply.bytes.size(), it->to);
      it = pending.erase(it);
    }
    char buffer[4096];
    platform::SocketAddress from;
    const long n = socket_.ReceiveFrom(buffer, sizeof buffer, &from);
    if (n <= 0) continue;
    BencodeValue top;
    size_t cursor = 0;
    if (!ParseBencode(std::string_view(buffer, size_t(n)), &cursor, &top, 0)) continue;
    ReceivedQuery q;
    q.received_at = now;
    q.method = DictString(top.dict, "q");
    q.transaction_id = DictString(top.dict, "t");
    if (const BencodeValue* a = DictFind(top.dict, "a")) {
      q.info_hash = DictString(a->dict, "info_hash");
      q.token = DictString(a->dict, "token");
      if (const BencodeValue* p = DictFind(a->dict, "port")) q.port = p->integer;
      if (const BencodeValue* p = DictFind(a->dict, "implied_port")) q.implied_port = p->integer;
    }
    {
      // The lock is released before the script runs, so a script may call queries() without a
      // deadlock.
      std::lock_guard<std::mutex> lock(mutex_);
      queries_.push_back(q);
    }
    for (Reply& r : script_(q)) {
      pending.push_back({now + std::chrono::milliseconds(r.delay_ms), std::move(r), from});
    }
  }
}

}  // namespace reach::testing
