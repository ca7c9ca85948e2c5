#include "remote/audio_queue.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"

namespace remote {
namespace {

// Sound beyond twice the target counts as too late: the target covers the jitter once, and a
// buffer filled while chunks came late holds up to that much more when they come early again.
uint32_t HighWater(uint32_t target) { return 2 * target; }

// What the target holds beyond the measured jitter: one chunk (sound arrives in whole chunks)
// and 10 ms for the device's own pulls.
constexpr uint32_t kMarginFrames = kAudioRate / 100;

}  // namespace

AudioQueue::AudioQueue(std::function<int64_t()> now) : now_(std::move(now)) {}
AudioQueue::AudioQueue() : AudioQueue(platform::MonotonicNanos) {}

void AudioQueue::Push(const int16_t* samples, uint32_t frames) {
  if (frames == 0) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(samples);
  std::vector<uint8_t> copy(bytes, bytes + size_t{frames} * kAudioFrameBytes);
  std::lock_guard<std::mutex> hold(lock_);
  Measure(frames);
  const uint32_t high = HighWater(target_frames_);
  if (queued_frames_ + frames > high) {
    DropOldest(queued_frames_ + frames - std::min(target_frames_, queued_frames_ + frames));
  }
  if (frames > high) return;  // a single chunk longer than the whole bound: too late too
  queued_frames_ += frames;
  chunks_.push_back(std::move(copy));
}

void AudioQueue::Measure(uint32_t frames) {
  arrival_.Add(now_(), frames);
  largest_chunk_ = std::max(largest_chunk_, frames);
  const uint64_t target = static_cast<uint64_t>(arrival_.SpreadNs()) * kAudioRate / 1000000000 +
                          largest_chunk_ + kMarginFrames;
  target_frames_ =
      static_cast<uint32_t>(std::clamp<uint64_t>(target, kMinTargetFrames, kMaxTargetFrames));
}

void AudioQueue::DropOldest(uint32_t frames) {
  uint64_t bytes = uint64_t{frames} * kAudioFrameBytes;
  while (bytes > 0 && !chunks_.empty()) {
    const size_t left = chunks_.front().size() - front_taken_;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(bytes, left));
    front_taken_ += n;
    bytes -= n;
    queued_frames_ -= static_cast<uint32_t>(n / kAudioFrameBytes);
    dropped_frames_ += n / kAudioFrameBytes;
    if (front_taken_ == chunks_.front().size()) {
      chunks_.pop_front();
      front_taken_ = 0;
    }
  }
}

void AudioQueue::Pull(uint8_t* out, size_t size) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!playing_ && queued_frames_ >= target_frames_) playing_ = true;
  while (playing_ && size > 0 && !chunks_.empty()) {
    const std::vector<uint8_t>& front = chunks_.front();
    const size_t n = std::min(size, front.size() - front_taken_);
    std::memcpy(out, front.data() + front_taken_, n);
    out += n;
    size -= n;
    front_taken_ += n;
    queued_frames_ -= static_cast<uint32_t>(n / kAudioFrameBytes);
    if (front_taken_ == front.size()) {
      chunks_.pop_front();
      front_taken_ = 0;
    }
  }
  if (playing_ && size > 0) {
    // Ran dry: fill up again to the target before playing on.
    playing_ = false;
    ++gaps_;
  }
  std::memset(out, 0, size);
}

AudioQueueCounts AudioQueue::Counts() const {
  std::lock_guard<std::mutex> hold(lock_);
  return {queued_frames_, target_frames_, gaps_, dropped_frames_};
}

}  // namespace remote
