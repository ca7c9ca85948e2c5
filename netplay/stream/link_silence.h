// Tells a dead link from a host that is only quiet: silence alone is not enough while the host's
// TCP still acknowledges what we send (the client sends its input at least every 100 ms).
#pragma once

#include <cstdint>
#include <optional>

#include "platform/tcp_stats.h"

namespace netplay {

class LinkSilence {
 public:
  LinkSilence(int64_t now_ns, int64_t limit_ns, int64_t limit_without_acks_ns)
      : heard_at_(now_ns),
        acked_at_(now_ns),
        limit_ns_(limit_ns),
        limit_without_acks_ns_(limit_without_acks_ns) {}

  // One look at the connection: the messages read so far and what the OS's TCP tells, if
  // anything. True once nothing came from the host and nothing of ours was acknowledged for the
  // limit (or, without acknowledgements to go by, once silence lasted the longer limit).
  bool Dead(int64_t now_ns, uint64_t messages, const std::optional<platform::TcpStats>& tcp);

 private:
  int64_t heard_at_;
  int64_t acked_at_;
  int64_t limit_ns_;
  int64_t limit_without_acks_ns_;
  uint64_t messages_ = 0;
  uint64_t bytes_received_ = 0;
  uint64_t bytes_acked_ = 0;
};

}  // namespace netplay
