#include "workers/worker_pool.h"

#include <algorithm>

namespace workers {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

WorkerPool::WorkerPool(size_t max_threads) : max_threads_(max_threads) {}

WorkerPool::~WorkerPool() { Join(); }

WorkerPool& WorkerPool::Shared() {
  // The launcher's shell joins it before it returns from main, while every object its jobs use
  // is still there. Elsewhere (netcheck, tests) this destructor joins what is left at exit, after
  // the statics made later than the pool are gone: those that jobs use are never destroyed.
  static WorkerPool pool(64);
  return pool;
}

size_t WorkerPool::threads() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<size_t>(
      std::count_if(workers_.begin(), workers_.end(), [](const Worker& w) { return !w.ended; }));
}

void WorkerPool::Run(Job job) {
  std::lock_guard<std::mutex> lock(mutex_);
  jobs_.push_back(std::move(job));
  // One more thread whenever the queue outgrows the idle ones, so queued jobs run side by side.
  if (jobs_.size() > idle_ && workers_.size() < max_threads_) {
    Worker& worker = workers_.emplace_back();
    worker.thread = std::thread([this, &worker] { Work(&worker); });
  } else {
    wake_.notify_one();
  }
}

void WorkerPool::Work(Worker* self) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (jobs_.empty()) break;  // stopping with nothing left
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    self->job = &job;
    lock.unlock();
    job.work();
    job.work = nullptr;  // what it held goes outside the lock
    lock.lock();
    self->job = nullptr;
    changed_.notify_all();
  }
  self->ended = true;
  changed_.notify_all();
}

void WorkerPool::Reap(std::unique_lock<std::mutex>& lock) {
  std::list<Worker> ended;
  for (auto it = workers_.begin(); it != workers_.end();) {
    const auto next = std::next(it);
    if (it->ended) ended.splice(ended.end(), workers_, it);
    it = next;
  }
  lock.unlock();
  for (Worker& w : ended) w.thread.join();
  lock.lock();
}

std::string WorkerPool::Stop() {
  const Clock::time_point start = Clock::now();
  std::unique_lock<std::mutex> lock(mutex_);
  stopping_ = true;
  wake_.notify_all();
  // Until nothing is left, or the longest grace among what is left has passed.
  for (;;) {
    bool left = false;
    Clock::time_point until = start;
    const auto count = [&](const Job& job) {
      left = true;
      until = std::max(until, start + job.grace);
    };
    for (const Job& job : jobs_) count(job);
    for (const Worker& w : workers_) {
      if (w.job) count(*w.job);
    }
    if (!left || Clock::now() >= until) break;
    changed_.wait_until(lock, until);
  }
  // The idle threads have been woken and end; each other thread is running a job.
  changed_.wait(lock, [this] {
    return std::all_of(workers_.begin(), workers_.end(),
                       [](const Worker& w) { return w.ended || w.job; });
  });
  std::string report;
  const auto add = [&report](const Job& job) {
    if (!report.empty()) report += ", ";
    report += job.name;
  };
  for (const Worker& w : workers_) {
    if (w.job) add(*w.job);
  }
  for (const Job& job : jobs_) add(job);
  Reap(lock);
  return report;
}

void WorkerPool::Join() {
  std::unique_lock<std::mutex> lock(mutex_);
  stopping_ = true;
  wake_.notify_all();
  // A job may start another while the others are joined: until none is left.
  while (!workers_.empty()) {
    changed_.wait(lock, [this] {
      return std::all_of(workers_.begin(), workers_.end(), [](const Worker& w) { return w.ended; });
    });
    Reap(lock);
  }
}

}  // namespace workers
