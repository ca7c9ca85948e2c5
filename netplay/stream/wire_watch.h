// Tells a dead connection from a slow one by what the OS says is on the wire: a line that
// acknowledges nothing keeps the same bytes unacknowledged, a client that only stopped reading
// has nothing on the wire (its window is closed), a slow one keeps changing it.
#pragma once

#include <cstdint>
#include <optional>

namespace netplay {

constexpr int64_t kDeadLinkNs = 5000000000;

// Fed by one sender thread. Times are monotonic nanoseconds.
class WireWatch {
 public:
  explicit WireWatch(int64_t now) : since_(now) {}

  // on_the_wire: bytes sent and not yet acknowledged, nullopt where the OS does not tell; sent:
  // the sender handed bytes over since the last look; heard: when the client's last message
  // arrived. Where the OS does not tell, our own progress and the client's messages (it sends
  // its pad at least every 100 ms) count, so that a client that only stopped reading keeps its
  // seat there too.
  void Look(int64_t now, std::optional<uint64_t> on_the_wire, bool sent, int64_t heard = 0) {
    if (on_the_wire) {
      if (*on_the_wire == 0 || *on_the_wire != last_) since_ = now;
    } else if (sent) {
      since_ = now;
    } else if (heard > since_) {
      since_ = heard;
    }
    last_ = on_the_wire.value_or(0);
  }
  bool Dead(int64_t now) const { return now - since_ >= kDeadLinkNs; }
  // The sender had nothing to send: idle time is not silence.
  void Idle(int64_t now) { since_ = now; }

 private:
  int64_t since_;
  uint64_t last_ = 0;
};

}  // namespace netplay
