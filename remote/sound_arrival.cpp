#include "remote/sound_arrival.h"

#include <algorithm>

namespace remote {
namespace {

constexpr uint64_t kRate = 48000;
constexpr int64_t kBestGivesWayPerSecond = 1000;  // 1 ms a second, in ns per ms

int64_t DurationNs(uint64_t frames) {
  return static_cast<int64_t>(frames / kRate * 1000000000 + frames % kRate * 1000000000 / kRate);
}

}  // namespace

void SoundArrival::Add(int64_t now_ns, uint32_t frames) {
  if (frames_ == 0) {
    first_arrival_ = now_ns;
    best_ = 0;
  } else if (now_ns - last_now_ >= kSoundRestartNs) {
    // The clock starts again where this chunk is exactly as late as the best.
    first_arrival_ = now_ns - best_ - DurationNs(frames_);
    window_.clear();
  } else {
    best_ += (now_ns - last_now_) / kBestGivesWayPerSecond;
  }
  latest_ = now_ns - (first_arrival_ + DurationNs(frames_));
  best_ = std::min(best_, latest_);
  last_now_ = now_ns;
  frames_ += frames;
  window_.emplace_back(now_ns, latest_);
  while (window_.front().first < now_ns - kJitterWindowNs) window_.pop_front();
}

int64_t SoundArrival::SpreadNs() const {
  if (window_.empty()) return 0;
  const auto [least, most] =
      std::minmax_element(window_.begin(), window_.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; });
  return most->second - least->second;
}

}  // namespace remote
