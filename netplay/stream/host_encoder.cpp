/*
 * Takes pictures from the producer at a limited rate and encodes them on a separate thread. Submit
 * converts a picture into a one-place slot under lock_ and wakes Loop, which swaps it out and
 * encodes it unlocked, once per watched stream. HostSeats decides the rates and queues the
 * results.
 */
#include "netplay/stream/host_encoder.h"

#include <algorithm>
#include <array>
#include <memory>

#include "netplay/stream/stream_messages.h"
#include "netplay/stream/video_encoder.h"
#include "netplay/wire/frame.h"
#include "platform/clock.h"

namespace netplay {
namespace {

constexpr int64_t kVideoIntervalNs = 33333000;     // about 30 pictures a second
constexpr int64_t kVideoMostBehindNs = 100000000;  // the schedule never lags more than this

}  // namespace

HostEncoder::~HostEncoder() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
    wake_.notify_all();
  }
  // Joined after lock_ is released, because Loop must retake it to see stop_; not joinable if
  // Start never ran.
  if (thread_.joinable()) thread_.join();
}

void HostEncoder::Start() {
  thread_ = std::thread([this] { Loop(); });
}

void HostEncoder::Submit(const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride) {
  const int64_t now = platform::MonotonicNanos();
  if (now < next_video_due_) return;
  // Stepping from the due time, not from now, keeps the average rate despite jitter. After a gap,
  // with now at 10 s, the due time becomes 9.9 s, so only a short burst catches up.
  next_video_due_ = std::max(next_video_due_ + kVideoIntervalNs, now - kVideoMostBehindNs);
  std::unique_lock<std::mutex> hold(lock_, std::try_to_lock);
  // A picture still waiting is kept and the new one dropped.
  if (!hold.owns_lock() || pending_) return;
  pending_size_ = input_.Prepare(pixels, width, height, stride, size_limit_.Get(), &pending_nv12_);
  if (pending_size_.width == 0) return;
  pending_ = true;
  // Woken with the lock still held, the encoder thread would only wait again for it.
  hold.unlock();
  wake_.notify_one();
}

void HostEncoder::Loop() {
  const bool can_encode = StartVideoCoding();
  std::vector<uint8_t> nv12, bytes;
  for (;;) {
    uint32_t width, height;
    {
      std::unique_lock<std::mutex> hold(lock_);
      wake_.wait(hold, [&] { return stop_ || pending_; });
      if (stop_) return;
      // Swapping avoids a copy and hands the old buffer back to Submit for reuse.
      nv12.swap(pending_nv12_);
      width = pending_size_.width;
      height = pending_size_.height;
      pending_ = false;
    }
    // Without an encoder the loop still empties the slot and waits for stop_.
    if (!can_encode) continue;
    std::array<bool, kPictureStreamCount> watched;
    const auto rates = seats_.PlanStreams(&watched);
    for (int s = 0; s < kPictureStreamCount; ++s) {
      if (!watched[s]) {
        streams_[s].Reset();
        continue;
      }
      bool keyframe = false;
      if (!streams_[s].Encode(nv12.data(), width, height, rates[s], platform::MonotonicNanos(),
                              &bytes, &keyframe)) {
        continue;
      }
      const std::vector<uint8_t> payload =
          EncodeVideoFrame({width, height, keyframe}, bytes.data(), bytes.size());
      // All watchers of stream s share this one immutable buffer.
      seats_.Broadcast(std::make_shared<const std::vector<uint8_t>>(
                           EncodeFrame(kVideoFrame, payload.data(), payload.size())),
                       OutgoingKind::kPicture, keyframe, s);
    }
  }
}

}  // namespace netplay
