#include "remote/test_host_clock.h"

#include <algorithm>

namespace remote {
namespace {

constexpr int64_t kSecondNs = 1000000000;
constexpr uint64_t kChunksPerSecondTimes800 = 48000;  // 60 chunks a second, times 800

// The start of item k of a schedule of `per_second_times_unit / unit` items a second, exact over
// any run (no rounding carried from item to item).
int64_t Due(int64_t start, uint64_t item, uint64_t unit, uint64_t per_second_times_unit) {
  const uint64_t scaled = item * unit;
  const uint64_t seconds = scaled / per_second_times_unit;
  const uint64_t rest = scaled % per_second_times_unit;
  return start + static_cast<int64_t>(seconds) * kSecondNs +
         static_cast<int64_t>(rest * kSecondNs / per_second_times_unit);
}

}  // namespace

// Chunk k is made once its 800 frames have passed: at (k + 1) * 800 / 48,000 s.
int64_t TestHostClock::ChunkDue(uint64_t chunk) const {
  return Due(start_ns_, chunk + 1, kTestChunkFrames, kChunksPerSecondTimes800);
}

int64_t TestHostClock::PictureDue(uint64_t picture) const {
  return Due(start_ns_, picture, 1, kTestPicturesPerSecond);
}

int TestHostClock::TakeDueChunks(int64_t now_ns) {
  int due = 0;
  while (ChunkDue(chunks_made_) <= now_ns) {
    if (ChunkDue(chunks_made_) < now_ns - kTestCatchUpNs) {
      // Missed: skipped, the tone resumes in step with the clock.
      ++chunks_made_;
      continue;
    }
    ++chunks_made_;
    ++due;
  }
  return due;
}

bool TestHostClock::TakeDuePicture(int64_t now_ns) {
  if (PictureDue(pictures_made_) > now_ns) return false;
  // One picture however late: the ones missed are skipped.
  while (PictureDue(pictures_made_) <= now_ns) ++pictures_made_;
  return true;
}

int TestHostClock::MillisecondsToNext(int64_t now_ns) const {
  const int64_t next = std::min(ChunkDue(chunks_made_), PictureDue(pictures_made_));
  if (next <= now_ns) return 0;
  return static_cast<int>((next - now_ns + 999999) / 1000000);
}

}  // namespace remote
