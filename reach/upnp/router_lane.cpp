#include "reach/upnp/router_lane.h"

#include <chrono>

namespace reach {

workers::SerialLane& RouterLane() {
  // Never destroyed: a job still running at exit may post to it until the pool has joined it.
  static workers::SerialLane* lane = new workers::SerialLane(
      workers::WorkerPool::Shared(), "router job", std::chrono::seconds(10));
  return *lane;
}

}  // namespace reach
