#include "netplay/stream/link_silence.h"

namespace netplay {

bool LinkSilence::Dead(int64_t now_ns, uint64_t messages,
                       const std::optional<platform::TcpStats>& tcp) {
  if (messages != messages_) {
    messages_ = messages;
    heard_at_ = now_ns;
  }
  if (!tcp) return now_ns - heard_at_ >= limit_without_acks_ns_;
  // Bytes count even inside a message: a large picture on a slow link is still news.
  if (tcp->bytes_received != bytes_received_) {
    bytes_received_ = tcp->bytes_received;
    heard_at_ = now_ns;
  }
  if (!tcp->unacked || tcp->bytes_acked != bytes_acked_) {
    bytes_acked_ = tcp->bytes_acked;
    acked_at_ = now_ns;
  }
  return now_ns - heard_at_ >= limit_ns_ && now_ns - acked_at_ >= limit_ns_;
}

}  // namespace netplay
