// What one client's connection really carries, and so the picture bit rate it can take: measured
// while the connection was the bottleneck, probed upwards while it was not.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace netplay {

constexpr uint32_t kLeastBitRate = 250000;       // below this a picture is hard to recognise
constexpr int64_t kLinkWindowNs = 500000000;     // one measurement
constexpr int64_t kCongestedBusyPerMille = 250;  // of a window spent waiting for the connection
// Of what a congested link carried beside the sound, for pictures; the rest is slack for them
// alone (the sound's rate is steady): the encoder's output runs above its mean rate for a
// while after each keyframe, and a link filled to the brim keeps that as a queue.
constexpr uint32_t kPictureSharePerMille = 850;
constexpr uint32_t kProbePerMille = 1050;          // growth per window while the link keeps up
constexpr int64_t kMostNetworkQueueNs = 30000000;  // data in flight beyond one round trip
constexpr uint64_t kLeastInFlight = 16384;         // a few packets, whatever the estimate
// A link measured as the bottleneck is believed this long: the probe climbs back to the rate
// it carried, not past it, so that it does not fill the link's queue every few seconds.
constexpr int64_t kLinkBeliefNs = 10000000000;

// Not thread-safe: fed by the client's sender thread. Times are monotonic nanoseconds.
class LinkRate {
 public:
  explicit LinkRate(uint32_t ceiling_bits_per_second)
      : ceiling_(ceiling_bits_per_second), video_(ceiling_bits_per_second) {}

  // Running totals: bytes the client has taken (acknowledged where the OS tells, else handed
  // to it), bytes of them that were sound, and time spent blocked waiting for the connection.
  void Sample(int64_t now, uint64_t delivered, uint64_t sound, int64_t busy_ns);

  // Bits per second of pictures the connection takes beside the sound.
  uint32_t VideoBitRate() const { return video_; }
  // Bytes per second the connection carried while it was the bottleneck; 0 until then.
  uint64_t BytesPerSecond() const { return carried_; }
  // Bytes worth having unacknowledged in the network: one round trip at the measured rate
  // plus kMostNetworkQueueNs, so that a queue in the network stays short. 0 means no limit.
  uint64_t InFlightAllowance(int64_t round_trip_ns) const;

 private:
  const uint32_t ceiling_;
  uint32_t video_;
  uint64_t carried_ = 0;
  uint64_t last_carried_ = 0;
  std::array<uint32_t, 3> lines_{};  // what the last congested windows left for pictures
  size_t next_line_ = 0;
  uint32_t line_video_ = 0;  // their median
  int64_t congested_at_ = 0;
  bool last_congested_ = true;  // the first window has no calm one before it
  bool started_ = false;
  int64_t window_start_ = 0;
  uint64_t window_delivered_ = 0, window_sound_ = 0;
  int64_t window_busy_ = 0;
};

}  // namespace netplay
