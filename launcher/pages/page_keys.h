// Switching pages with LB / RB or Ctrl+PgUp / PgDn.
#pragma once

#include <optional>

namespace launcher {

enum Page : int { kPagePlay = 0, kPageHostOnline = 1, kPageJoinOnline = 2, kPageSettings = 3 };
inline constexpr int kPageCount = 4;

// step: +1 per press of RB or Ctrl+PgDn, -1 per LB or Ctrl+PgUp, summed over one frame.
// The page to show, or nothing when the keys change nothing (no step, or the pages are locked
// while a lobby or a join is open). Pages wrap around.
std::optional<int> PageAfterKeys(int page, int step, bool locked);

}  // namespace launcher
