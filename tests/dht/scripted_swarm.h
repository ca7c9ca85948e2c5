// Any number of stand-in DHT nodes behind one UDP socket: it answers for every address of
// 100.64.0.0/10 on port 6881 (see EnterPrivateNetwork), from the address that was queried. Each
// get_peers answer names eight new nodes, each closer to the target than all before, so a
// lookup never converges and only its own limits end it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace reach::testing {

class ScriptedSwarm {
 public:
  explicit ScriptedSwarm(std::string target);
  ~ScriptedSwarm();

  struct Query {
    uint32_t to = 0;  // the address queried, host byte order
    std::string transaction_id;
  };
  std::vector<Query> queries() const;
  // The node handed out as number k lives at this address (k from 0).
  static uint32_t HandedOutAddress(uint32_t k) { return 0x64440000u + k; }  // 100.68.0.0 + k

 private:
  void Run();

  const std::string target_;
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  uint32_t handed_out_ = 0;
  mutable std::mutex mutex_;
  std::vector<Query> queries_;
  std::thread thread_;
};

}  // namespace reach::testing
