// The largest picture the host encodes: a picture larger than the limit is scaled down to fit
// before encoding, keeping its aspect. The limit starts at 1280 x 720, the most the stream's
// bit rate carries sharply; the host's rate logic may lower it for a slow link and raise it again.
#pragma once

#include <atomic>
#include <cstdint>

namespace netplay {

struct PictureSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const PictureSize&) const = default;
};

constexpr PictureSize kLargestVideoSize{1280, 720};
constexpr PictureSize kSmallestVideoSize{320, 180};

// The size a picture is encoded at: its own size cut to even numbers if that fits the limit,
// else the largest even size within the limit with the same aspect (at least 2 x 2). Zero when
// the picture has no whole 2 x 2 block.
PictureSize FitWithin(PictureSize picture, PictureSize limit);

// Safe to set from any thread while the producer reads it.
class VideoSizeLimit {
 public:
  // Clamped between kSmallestVideoSize and kLargestVideoSize, cut to even numbers.
  void Set(PictureSize limit);
  PictureSize Get() const;

 private:
  static uint64_t Pack(PictureSize size) { return uint64_t{size.width} << 32 | size.height; }
  std::atomic<uint64_t> packed_{Pack(kLargestVideoSize)};
};

}  // namespace netplay
