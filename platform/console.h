// The console a command-line tool runs in.
#pragma once

#include <atomic>
#include <string>

namespace platform {

// Whether standard error goes to a terminal (where a progress bar makes sense).
bool StderrIsTerminal();
// From now on, Ctrl+C (SIGINT) sets flag instead of ending the process.
void SetFlagOnInterrupt(std::atomic<bool>* flag);
// Appends what standard input brings within wait_ms (milliseconds) to *bytes, so that a reader
// can look at a stop flag between calls; false once standard input has ended.
bool ReadStdin(int wait_ms, std::string* bytes);

}  // namespace platform
