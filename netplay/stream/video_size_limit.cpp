/*
 * Fits pictures into an even-sized limit, and keeps that limit as one atomic value for other
 * threads to read.
 */
#include "netplay/stream/video_size_limit.h"

#include <algorithm>

namespace netplay {
namespace {

// value * numerator / denominator to the nearest even number, at least 2.
uint32_t EvenShare(uint32_t value, uint32_t numerator, uint32_t denominator) {
  // Adding one denominator, half the divisor, rounds to the nearest pair: 1080 * 1280 / 1920 gives
  // 1384320 / 3840 = 360 pairs, so 720.
  const uint64_t pairs = (uint64_t{value} * numerator + denominator) / (2 * uint64_t{denominator});
  return static_cast<uint32_t>(std::max<uint64_t>(pairs, 1) * 2);
}

}  // namespace

PictureSize FitWithin(PictureSize picture, PictureSize limit) {
  const PictureSize even{picture.width & ~1u, picture.height & ~1u};
  const PictureSize most{limit.width & ~1u, limit.height & ~1u};
  if (even.width == 0 || even.height == 0 || most.width == 0 || most.height == 0) return {};
  if (even.width <= most.width && even.height <= most.height) return even;
  // Whichever side meets its limit first decides the scale; the other follows it.
  if (uint64_t{even.width} * most.height >= uint64_t{even.height} * most.width) {
    return {most.width, std::min(most.height, EvenShare(even.height, most.width, even.width))};
  }
  // Here the height binds: 1920 x 1200 within 1280 x 720 becomes 1152 x 720.
  return {std::min(most.width, EvenShare(even.width, most.height, even.height)), most.height};
}

void VideoSizeLimit::Set(PictureSize limit) {
  const auto even = [](uint32_t value, uint32_t low, uint32_t high) {
    return std::clamp(value, low, high) & ~1u;
  };
  // Both sides are stored in one step, so a reader never sees a new width with an old height.
  packed_ = Pack({even(limit.width, kSmallestVideoSize.width, kLargestVideoSize.width),
                  even(limit.height, kSmallestVideoSize.height, kLargestVideoSize.height)});
}

PictureSize VideoSizeLimit::Get() const {
  const uint64_t packed = packed_;
  return {static_cast<uint32_t>(packed >> 32), static_cast<uint32_t>(packed)};
}

}  // namespace netplay
