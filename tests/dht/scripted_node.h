// A stand-in DHT node on UDP that answers each query as the test scripts it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"

namespace reach::testing {

std::string Bencoded(const std::string& text);  // "N:text"
std::string CompactNodeEntry(const std::string& id, const std::string& ip, uint16_t port);
std::string CompactPeerEntry(const std::string& ip, uint16_t port);

struct ReceivedQuery {
  std::string method;          // "get_peers", "announce_peer"
  std::string transaction_id;  // 2 bytes
  std::string info_hash;
  std::string token;  // announce_peer only
  int64_t port = -1;  // announce_peer only
  int64_t implied_port = -1;
  std::chrono::steady_clock::time_point received_at;
};

// Fields of a scripted get_peers answer.
struct Answer {
  std::string id;
  std::string token;
  std::string nodes;                // compact node entries, concatenated
  std::vector<std::string> values;  // compact peers
  std::string ip;                   // dotted; sent as the 6-byte 'ip' field when set
  std::string padding;              // an extra key that makes the datagram as long as needed
};
std::string EncodeAnswer(const std::string& transaction_id, const Answer& answer);
std::string EncodeAck(const std::string& transaction_id);

enum class SendFrom { kSameSocket, kOtherPort, kOtherAddress };

struct Reply {
  std::string bytes;
  int delay_ms = 0;
  SendFrom from = SendFrom::kSameSocket;
};

class ScriptedNode {
 public:
  using Script = std::function<std::vector<Reply>(const ReceivedQuery&)>;
  // ip must be local (see EnterPrivateNetwork); kOtherAddress replies come from ip's last byte
  // plus 100.
  ScriptedNode(const std::string& ip, uint16_t port, Script script);
  ~ScriptedNode();

  std::string address() const { return ip_ + ":" + std::to_string(port_); }
  std::vector<ReceivedQuery> queries() const;

 private:
  struct Pending {
    std::chrono::steady_clock::time_point due;
    Reply reply;
    platform::SocketAddress to;
  };
  void Run();

  std::string ip_;
  uint16_t port_;
  Script script_;
  platform::Socket socket_, other_port_, other_address_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<ReceivedQuery> queries_;
  std::thread thread_;
};

}  // namespace reach::testing
