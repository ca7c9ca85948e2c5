#include "netplay/stream/picture_stream.h"

#include <algorithm>

namespace netplay {

void PictureStream::WantKeyframe(bool urgent) {
  if (urgent) urgent_ = true;
  wanted_ = true;
}

bool PictureStream::TakeKeyframeWish(int64_t now) {
  const bool urgent = urgent_.exchange(false);
  if (!urgent && (!wanted_ || (had_keyframe_ && now - last_keyframe_ < kKeyframeSpacingNs))) {
    return false;
  }
  wanted_ = false;
  return true;
}

bool PictureStream::Encode(const uint8_t* nv12, uint32_t width, uint32_t height, uint32_t bit_rate,
                           int64_t now, std::vector<uint8_t>* out, bool* keyframe) {
  if (bit_rate > kHalfPicturesBelow) {
    at_least_rate_ = false;
  } else if (!at_least_rate_) {
    at_least_rate_ = true;
    least_rate_since_ = now;
  }
  if (at_least_rate_ && now - least_rate_since_ >= kHalfPicturesAfterNs) half_pictures_ = true;
  if (bit_rate >= kAllPicturesAbove) half_pictures_ = false;
  skip_next_ = half_pictures_ && !skip_next_;
  // A keyframe someone waits for is not put off.
  if (skip_next_ && !wanted_ && !urgent_) return false;
  if (!encoder_ || width != width_ || height != height_) {
    encoder_.reset();
    encoder_ = CreateEncoder(width, height, kStreamFrameRate, bit_rate);
    if (!encoder_) return false;
    width_ = width;
    height_ = height;
    bit_rate_ = bit_rate;
  } else if (uint64_t{std::max(bit_rate, bit_rate_) - std::min(bit_rate, bit_rate_)} * 1000 >
             uint64_t{bit_rate_} * kRateStepPerMille) {
    if (encoder_->SetBitRate(bit_rate)) bit_rate_ = bit_rate;
  }
  const bool force = TakeKeyframeWish(now);
  if (!encoder_->EncodeNv12(nv12, force, out, keyframe) || out->empty()) {
    return false;
  }
  if (*keyframe) {
    last_keyframe_ = now;
    had_keyframe_ = true;
  }
  return true;
}

std::array<uint32_t, kPictureStreamCount> PlanPictureStreams(const std::vector<uint32_t>& rates,
                                                             std::vector<int>* streams) {
  std::array<uint32_t, kPictureStreamCount> stream_rates;
  stream_rates.fill(kStreamBitRate);
  if (rates.empty()) return stream_rates;
  const uint64_t fastest = *std::max_element(rates.begin(), rates.end());
  for (size_t i = 0; i < rates.size(); ++i) {
    const uint64_t share = uint64_t{rates[i]} * 1000;
    int& stream = (*streams)[i];
    if (stream == 0 && share < fastest * kSlowPerMille) stream = 1;
    if (stream == 1 && share > fastest * kBackPerMille) stream = 0;
    stream_rates[stream] = std::min(stream_rates[stream], rates[i]);
  }
  return stream_rates;
}

}  // namespace netplay
