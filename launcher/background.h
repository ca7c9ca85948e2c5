// A one-shot task on a detached thread that leaves its result in a shared, mutex-guarded slot
// and wakes the window's loop. The owner polls it once per frame and never waits for it;
// dropping the task abandons it.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "launcher/wake_up.h"

template <typename Result>
class Background {
 public:
  // Starts work() on its own thread, abandoning any task this one held.
  template <typename Work>
  void Start(Work work) {
    slot_ = std::make_shared<Slot>();
    std::thread([slot = slot_, work = std::move(work)]() mutable {
      Result result = work();
      {
        std::lock_guard<std::mutex> lock(slot->mutex);
        slot->result = std::move(result);
      }
      launcher::WakeUp();
    }).detach();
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

  // Forgets the task without waiting; its thread ends on its own and its result is dropped.
  void Abandon() { slot_.reset(); }

 private:
  struct Slot {
    std::mutex mutex;
    std::optional<Result> result;
  };
  std::shared_ptr<Slot> slot_;
};
