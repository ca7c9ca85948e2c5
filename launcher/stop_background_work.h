// The launcher's one stop call at exit, for everything it runs in the background.
#pragma once

#include <string>

namespace launcher {

class Launcher;

// Leaves the lobby (the router mapping's removal is queued), tells a running installation to
// cancel, then stops the process's worker pool: it waits up to 5 s for the installation, up to
// 10 s for router jobs, up to 1 s for a lobby client's leaving, and not for other background
// tasks. Returns what is still running (empty when nothing is) and logs it on stderr. The pool
// joins what is left (Join) before the program returns from main.
std::string StopBackgroundWork(Launcher& app);

}  // namespace launcher
