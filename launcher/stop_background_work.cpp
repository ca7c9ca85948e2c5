/*
 * Leaving the lobby and cancelling the installation come first, so that the pool's timed stop
 * covers the work they set off.
 */
#include "launcher/stop_background_work.h"

#include <cstdio>

#include "launcher/launcher.h"
#include "workers/worker_pool.h"

namespace launcher {

std::string StopBackgroundWork(Launcher& app) {
  app.LeaveLobby();
  app.installer().Stop();
  const std::string left = workers::WorkerPool::Shared().Stop();
  if (!left.empty()) std::fprintf(stderr, "launcher: still running at exit: %s\n", left.c_str());
  return left;
}

}  // namespace launcher
