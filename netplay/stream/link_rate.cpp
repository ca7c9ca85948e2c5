#include "netplay/stream/link_rate.h"

#include <algorithm>
#include <array>

namespace netplay {

void LinkRate::Sample(int64_t now, uint64_t delivered, uint64_t sound, int64_t busy_ns) {
  if (!started_) {
    started_ = true;
    window_start_ = now;
    window_delivered_ = delivered;
    window_sound_ = sound;
    window_busy_ = busy_ns;
    return;
  }
  const int64_t span = now - window_start_;
  if (span < kLinkWindowNs) return;
  const uint64_t carried = (delivered - window_delivered_) * 1000000000 / span;
  const uint64_t sound_rate = (sound - window_sound_) * 1000000000 / span;
  const bool congested = (busy_ns - window_busy_) * 1000 >= span * kCongestedBusyPerMille;
  window_start_ = now;
  window_delivered_ = delivered;
  window_sound_ = sound;
  window_busy_ = busy_ns;

  // One congested window after a calm one may be a hiccup of the line: it cuts the rate only
  // down to what the calm window carried; a second one in a row cuts it to what it measures.
  const uint64_t measured =
      congested && !last_congested_ ? std::max(carried, last_carried_) : carried;
  last_congested_ = congested;
  last_carried_ = carried;
  uint64_t video;
  if (congested) {
    carried_ = measured;
    video = measured > sound_rate ? (measured - sound_rate) * 8 * kPictureSharePerMille / 1000 : 0;
    // The median of the last three measurements: one window that carried less than the link
    // can (the sender stalled) must not hold the rate down, nor one that counted a burst of
    // late acknowledgements lift it past the link.
    const auto line = static_cast<uint32_t>(std::clamp<uint64_t>(video, kLeastBitRate, ceiling_));
    if (line_video_ == 0 || now - congested_at_ >= kLinkBeliefNs) lines_.fill(line);
    lines_[next_line_] = line;
    next_line_ = (next_line_ + 1) % lines_.size();
    std::array<uint32_t, 3> sorted = lines_;
    std::sort(sorted.begin(), sorted.end());
    line_video_ = sorted[1];
    congested_at_ = now;
    video = std::min<uint64_t>(video, video_);
  } else {
    video = uint64_t{video_} * kProbePerMille / 1000;
    if (carried_ != 0 && now - congested_at_ < kLinkBeliefNs) {
      video = std::min<uint64_t>(video, std::max(line_video_, video_));
    }
  }
  video_ = static_cast<uint32_t>(std::clamp<uint64_t>(video, kLeastBitRate, ceiling_));
}

uint64_t LinkRate::InFlightAllowance(int64_t round_trip_ns) const {
  if (carried_ == 0 || round_trip_ns <= 0 || round_trip_ns > 10 * kLinkWindowNs) return 0;
  const uint64_t bytes =
      carried_ * static_cast<uint64_t>(round_trip_ns + kMostNetworkQueueNs) / 1000000000;
  return std::max(bytes, kLeastInFlight);
}

}  // namespace netplay
