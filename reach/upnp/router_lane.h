// Router jobs (mapping, renewal, removal) run one at a time on the process's worker pool, so a
// removal never overlaps a mapping; the stop call at exit waits up to 10 s for them.
#pragma once

#include "workers/serial_lane.h"

namespace reach {

workers::SerialLane& RouterLane();

}  // namespace reach
