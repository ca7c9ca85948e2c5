// Child processes started with an argument vector (never through a shell).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ChildProcess {
 public:
  virtual ~ChildProcess() = default;  // does not kill the child
  // Waits up to timeout_ms (< 0: forever); the exit code once the child has ended.
  virtual std::optional<int> Wait(int timeout_ms) = 0;
  virtual bool Running() = 0;
  // Asks the child to end (SIGTERM / TerminateProcess with code 1); force kills outright.
  virtual void Terminate(bool force) = 0;
  virtual int Id() const = 0;
  // A descriptor that becomes readable when the child ends (-1 where the OS has none).
  virtual int WaitHandle() const = 0;
};

struct SpawnOptions {
  std::string working_folder;  // empty: the current one
  // Extra environment entries ("NAME=value") on top of this process's environment.
  std::vector<std::string> environment;
  // Starts the child in a process group of its own, so the group can be ended as a whole.
  bool new_process_group = false;
};

// program is a path; arguments exclude program itself. Error text on failure.
std::unique_ptr<ChildProcess> SpawnProcess(const std::string& program,
                                           const std::vector<std::string>& arguments,
                                           const SpawnOptions& options, std::string* error);

// As above; on failure also the system's error number in *error_code (2 for a missing file).
std::unique_ptr<ChildProcess> SpawnProcess(const std::string& program,
                                           const std::vector<std::string>& arguments,
                                           const SpawnOptions& options, std::string* error,
                                           int* error_code);

// Looks a program name up on PATH; empty when not found.
std::string FindOnPath(const std::string& name);

}  // namespace platform
