#include "remote/audio_queue.h"

#include <algorithm>
#include <cstring>

namespace remote {

bool AudioQueue::Push(const int16_t* samples, uint32_t frames) {
  if (frames == 0) return true;
  const auto* bytes = reinterpret_cast<const uint8_t*>(samples);
  std::vector<uint8_t> copy(bytes, bytes + size_t{frames} * kAudioFrameBytes);
  std::lock_guard<std::mutex> hold(lock_);
  if (chunks_.size() >= static_cast<size_t>(kMaxQueuedChunks)) return false;
  chunks_.push_back(std::move(copy));
  return true;
}

void AudioQueue::Pull(uint8_t* out, size_t size) {
  std::lock_guard<std::mutex> hold(lock_);
  while (size > 0 && !chunks_.empty()) {
    const std::vector<uint8_t>& front = chunks_.front();
    const size_t n = std::min(size, front.size() - front_taken_);
    std::memcpy(out, front.data() + front_taken_, n);
    out += n;
    size -= n;
    front_taken_ += n;
    if (front_taken_ == front.size()) {
      chunks_.pop_front();
      front_taken_ = 0;
    }
  }
  std::memset(out, 0, size);
}

int AudioQueue::Queued() const {
  std::lock_guard<std::mutex> hold(lock_);
  return static_cast<int>(chunks_.size());
}

}  // namespace remote
