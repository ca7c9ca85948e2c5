// Router jobs run one at a time on detached threads, and the shell waits for them at exit.
#pragma once

#include <functional>
#include <mutex>

namespace netplay {

// Held by every router job for its whole run, so an unmapping never overlaps a mapping.
std::mutex& RouterMutex();
// Router threads started and not yet done.
int RunningRouterThreads();

// Counts the thread at once, then runs work on a detached thread under RouterMutex. When work
// is done the count falls and then `done` runs, outside the mutex.
void StartRouterThread(std::function<void()> work, std::function<void()> done = {});

}  // namespace netplay
