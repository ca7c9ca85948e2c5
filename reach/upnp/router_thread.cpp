#include "reach/upnp/router_thread.h"

#include <atomic>
#include <thread>

namespace netplay {

namespace {

std::atomic<int>& Count() {
  static std::atomic<int> count{0};
  return count;
}

}  // namespace

std::mutex& RouterMutex() {
  static std::mutex mutex;
  return mutex;
}

int RunningRouterThreads() { return Count().load(); }

void StartRouterThread(std::function<void()> work, std::function<void()> done) {
  Count().fetch_add(1);
  std::thread([work = std::move(work), done = std::move(done)] {
    {
      std::lock_guard<std::mutex> lock(RouterMutex());
      work();
    }
    Count().fetch_sub(1);
    if (done) done();
  }).detach();
}

}  // namespace netplay
