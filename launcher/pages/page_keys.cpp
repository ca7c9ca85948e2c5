#include "launcher/pages/page_keys.h"

namespace launcher {

std::optional<int> PageAfterKeys(int page, int step, bool locked) {
  if (step == 0 || locked) return std::nullopt;
  // The step is at most a few presses, so one turn of kPageCount keeps the sum positive.
  return ((step % kPageCount) + page + kPageCount) % kPageCount;
}

}  // namespace launcher
