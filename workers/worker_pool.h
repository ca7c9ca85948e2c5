// The owner of the process's background threads. It grows to the number of jobs waiting, up to
// its limit, and keeps idle threads for later work until it is stopped. Every thread it starts
// is joined by it: Stop ends the idle ones and waits for the running ones within their deadlines;
// Join (or the destructor) waits for the rest.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace workers {

// A piece of background work, named for the stop call's report. `grace` is how long the stop
// call waits for it once stopping has begun.
struct Job {
  std::string name;
  std::chrono::milliseconds grace{0};
  std::function<void()> work;
};

class WorkerPool {
 public:
  explicit WorkerPool(size_t max_threads);
  ~WorkerPool();  // Join()
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The process's pool (at most 64 threads): the launcher's background tasks, router jobs,
  // public listing and installation, and the public search's lobby queries.
  static WorkerPool& Shared();

  // Runs task on a pool thread; the future gives its result. The stop call does not wait for it.
  template <typename F>
  auto Post(F task) -> std::future<decltype(task())> {
    auto packaged = std::make_shared<std::packaged_task<decltype(task())()>>(std::move(task));
    auto future = packaged->get_future();
    Run({"task", std::chrono::milliseconds(0), [packaged] { (*packaged)(); }});
    return future;
  }
  void Run(Job job);

  // From now on no thread waits idle for work. Waits until every queued and running job has
  // ended, or until each one's grace (counted from now) has passed, and joins the threads that
  // have ended. Returns what did not end, as one line ("router job, installation"), empty when
  // all did. Jobs may still be posted afterwards: each gets a thread of its own that ends with it.
  std::string Stop();
  // Stops, then waits for every thread to end, however long their jobs take.
  void Join();

  // Threads alive, busy or idle.
  size_t threads() const;

 private:
  struct Worker {
    std::thread thread;
    const Job* job = nullptr;  // what it runs now
    bool ended = false;
  };
  void Work(Worker* self);
  // Joins and forgets the workers that have ended.
  void Reap(std::unique_lock<std::mutex>& lock);

  const size_t max_threads_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;     // work queued, or stopping
  std::condition_variable changed_;  // a job or a thread ended
  std::deque<Job> jobs_;
  std::list<Worker> workers_;  // a list: each worker keeps its record's address
  size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace workers
