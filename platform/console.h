// The console a command-line tool runs in.
#pragma once

#include <atomic>

namespace platform {

// Whether standard error goes to a terminal (where a progress bar makes sense).
bool StderrIsTerminal();
// From now on, Ctrl+C (SIGINT) sets flag instead of ending the process.
void SetFlagOnInterrupt(std::atomic<bool>* flag);

}  // namespace platform
