#include <chrono>
#include <thread>

#include "launcher/launcher.h"
#include "launcher/shell/shell_parts.h"
#include "reach/upnp/router_thread.h"

namespace launcher {

void StopBackgroundWork(Launcher& app) {
  app.LeaveLobby();
  app.installer().Stop();
  // Gives a router mapping's removal time to finish.
  for (int i = 0; i < 200 && netplay::RunningRouterThreads() > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace launcher
