// The test host's schedule, kept by the clock rather than by how often its loop runs: sound at
// exactly 48,000 frames a second in chunks of 800 frames, and pictures evenly at 30 a second.
#pragma once

#include <cstdint>

namespace remote {

constexpr uint32_t kTestChunkFrames = 800;  // 16.7 ms at 48 kHz
constexpr int kTestPicturesPerSecond = 30;
// A loop that fell further behind than this skips what it missed instead of catching up in one
// burst: 100 ms.
constexpr int64_t kTestCatchUpNs = 100000000;

class TestHostClock {
 public:
  explicit TestHostClock(int64_t start_ns) : start_ns_(start_ns) {}

  // How many chunks of sound are due by now; they count as made.
  int TakeDueChunks(int64_t now_ns);
  // Whether a picture is due by now; it counts as made.
  bool TakeDuePicture(int64_t now_ns);
  // Whole milliseconds (rounded up) until the next chunk or picture is due; 0 when one is.
  int MillisecondsToNext(int64_t now_ns) const;

 private:
  int64_t ChunkDue(uint64_t chunk) const;
  int64_t PictureDue(uint64_t picture) const;

  int64_t start_ns_;
  uint64_t chunks_made_ = 0;
  uint64_t pictures_made_ = 0;
};

}  // namespace remote
