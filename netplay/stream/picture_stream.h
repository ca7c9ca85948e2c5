// One encoded picture stream shared by the clients that watch it: its encoder, its bit rate and
// how often a client's need for a keyframe may cost the others one.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "netplay/stream/link_rate.h"
#include "netplay/stream/video_encoder.h"

namespace netplay {

constexpr int64_t kKeyframeSpacingNs = 1000000000;  // at most one asked-for keyframe a second
constexpr uint32_t kRateStepPerMille = 50;          // smaller rate changes are not worth one
// A stream held at the least rate for kHalfPicturesAfterNs skips every other picture, so each
// one keeps twice the bits (the encoder counts pictures, not time) and a link that cannot take
// even that is not kept full; back to every picture at twice that rate. The wait keeps one
// bad measurement of a fast link from halving its pictures.
constexpr uint32_t kHalfPicturesBelow = kLeastBitRate;
constexpr uint32_t kAllPicturesAbove = 2 * kLeastBitRate;
constexpr int64_t kHalfPicturesAfterNs = 2000000000;

class PictureStream {
 public:
  // Any thread. An urgent wish (a client that just joined) does not wait for the spacing.
  void WantKeyframe(bool urgent);

  // Encoder thread only. Encodes one NV12 picture (as BgraToNv12 writes it) at about bit_rate;
  // a new size starts a new encoder. False when there is nothing to send (also for a skipped
  // picture).
  bool Encode(const uint8_t* nv12, uint32_t width, uint32_t height, uint32_t bit_rate, int64_t now,
              std::vector<uint8_t>* out, bool* keyframe);
  // Encoder thread only: no client watches the stream any more.
  void Reset() { encoder_.reset(); }

 private:
  bool TakeKeyframeWish(int64_t now);

  std::unique_ptr<VideoEncoder> encoder_;
  uint32_t width_ = 0, height_ = 0, bit_rate_ = 0;
  int64_t last_keyframe_ = 0;
  bool had_keyframe_ = false;
  bool half_pictures_ = false;
  bool at_least_rate_ = false;
  int64_t least_rate_since_ = 0;
  bool skip_next_ = false;
  std::atomic<bool> wanted_{false};
  std::atomic<bool> urgent_{false};
};

constexpr int kPictureStreamCount = 2;
using PictureStreams = std::array<PictureStream, kPictureStreamCount>;
constexpr uint32_t kSlowPerMille = 500;  // a client below this share of the fastest one...
constexpr uint32_t kBackPerMille = 700;  // ...watches the second stream until it is above this

// Which stream each client watches, given the picture bit rate each one's link takes: the
// slow ones get a second, cheaper stream, so that the others keep their pictures whole.
// *streams holds each client's current stream and is updated; returns each stream's bit rate,
// the lowest of its clients' (the ceiling for a stream nobody watches).
std::array<uint32_t, kPictureStreamCount> PlanPictureStreams(const std::vector<uint32_t>& rates,
                                                             std::vector<int>* streams);

}  // namespace netplay
