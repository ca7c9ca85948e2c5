#include "reach/upnp/router_lane.h"

#include <chrono>

namespace reach {

workers::SerialLane& RouterLane() {
  static workers::SerialLane lane(workers::WorkerPool::Shared(), "router job",
                                  std::chrono::seconds(10));
  return lane;
}

}  // namespace reach
