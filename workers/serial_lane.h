// Jobs that must never overlap, run one at a time in the order posted, on a pool's threads.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "workers/worker_pool.h"

namespace workers {

class SerialLane {
 public:
  struct State;
  // name and grace go with the lane's jobs into the pool's stop call.
  SerialLane(WorkerPool& pool, std::string name, std::chrono::milliseconds grace);

  void Post(std::function<void()> job);
  // Jobs posted and not yet ended, the running one included.
  size_t Pending() const;

 private:
  WorkerPool& pool_;
  const std::string name_;
  const std::chrono::milliseconds grace_;
  std::shared_ptr<State> state_;  // shared with the job that drains the lane
};

}  // namespace workers
