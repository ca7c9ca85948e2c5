// A one-shot task on the process's worker pool that leaves its result in a shared,
// mutex-guarded slot and wakes the window's loop. The owner polls it once per frame and never
// waits for it; dropping the task abandons it (the pool still runs it to its end).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "launcher/wake_up.h"
#include "workers/serial_lane.h"
#include "workers/worker_pool.h"

template <typename Result>
class Background {
 public:
  // Starts work() on a pool thread, abandoning any task this one held. The stop call at exit
  // does not wait for it.
  template <typename Work>
  void Start(Work work) {
    workers::WorkerPool::Shared().Run({"background task", {}, Deliver(std::move(work))});
  }
  // The same on a lane, behind the lane's other jobs.
  template <typename Work>
  void StartOn(workers::SerialLane& lane, Work work) {
    lane.Post(Deliver(std::move(work)));
  }

  bool Running() const { return slot_ != nullptr; }

  // The result once the work has finished; the task is then over (no longer Running).
  std::optional<Result> Poll() {
    if (!slot_) return std::nullopt;
    std::optional<Result> result;
    {
      std::lock_guard<std::mutex> lock(slot_->mutex);
      result.swap(slot_->result);
    }
    if (result) slot_.reset();
    return result;
  }

  // Forgets the task without waiting; its result is dropped when it ends.
  void Abandon() { slot_.reset(); }

 private:
  struct Slot {
    std::mutex mutex;
    std::optional<Result> result;
  };

  // A fresh slot, and the job that fills it and wakes the loop.
  template <typename Work>
  std::function<void()> Deliver(Work work) {
    slot_ = std::make_shared<Slot>();
    // std::function wants a copyable job; the work may hold what only moves.
    auto shared_work = std::make_shared<Work>(std::move(work));
    return [slot = slot_, shared_work] {
      Result result = (*shared_work)();
      {
        std::lock_guard<std::mutex> lock(slot->mutex);
        slot->result = std::move(result);
      }
      launcher::WakeUp();
    };
  }

  std::shared_ptr<Slot> slot_;
};
