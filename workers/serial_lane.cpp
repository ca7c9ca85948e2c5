#include "workers/serial_lane.h"

#include <deque>
#include <mutex>

namespace workers {

struct SerialLane::State {
  mutable std::mutex mutex;
  std::deque<std::function<void()>> jobs;  // the front one runs while `draining`
  bool draining = false;
};

namespace {

// Runs the lane's jobs until none is left; at most one of these is on the pool at a time.
void Drain(const std::shared_ptr<SerialLane::State>& state) {
  std::unique_lock<std::mutex> lock(state->mutex);
  while (!state->jobs.empty()) {
    std::function<void()> job = std::move(state->jobs.front());
    lock.unlock();
    job();
    job = nullptr;  // what it held goes outside the lock
    lock.lock();
    state->jobs.pop_front();
  }
  state->draining = false;
}

}  // namespace

SerialLane::SerialLane(WorkerPool& pool, std::string name, std::chrono::milliseconds grace)
    : pool_(pool), name_(std::move(name)), grace_(grace), state_(std::make_shared<State>()) {}

void SerialLane::Post(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->jobs.push_back(std::move(job));
    if (state_->draining) return;
    state_->draining = true;
  }
  pool_.Run({name_, grace_, [state = state_] { Drain(state); }});
}

size_t SerialLane::Pending() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->jobs.size();
}

}  // namespace workers
