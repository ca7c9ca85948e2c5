// The Join page's repeating searches: a finished search hands over its result and stamps the
// clock; a new one starts only when none runs and interval seconds have passed since that stamp.
#pragma once

#include "launcher/background.h"

namespace launcher {

// Call once per frame while the page shows. take(result) receives a finished search's result;
// start() gives the work of a new one.
template <typename Result, typename Take, typename Work>
void RunSearch(Background<Result>& task, double now, double* last_result, double interval,
               Take take, Work work) {
  if (auto result = task.Poll()) {
    take(std::move(*result));
    *last_result = now;
  } else if (!task.Running() && now - *last_result > interval) {
    task.Start(work);
  }
}

}  // namespace launcher
