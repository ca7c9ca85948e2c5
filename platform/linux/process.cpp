/*
 * Starts programs with posix_spawn and follows each child through its pid and, where the kernel
 * offers one, a pidfd. SpawnProcess builds the arguments and environment, then hands the new pid
 * to a ChildProcessImpl. Wait is the only place where the child is reaped: it stores the exit
 * code, and Running and Terminate depend on that stored result. Nothing here locks, so calls on
 * one child from several threads need outside ordering.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace platform {
namespace {

class ChildProcessImpl : public ChildProcess {
 public:
  ChildProcessImpl(pid_t pid, bool group) : pid_(pid), group_(group) {
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  }
  ~ChildProcessImpl() override {
    if (pidfd_ >= 0) close(pidfd_);
  }

  std::optional<int> Wait(int timeout_ms) override {
    // The child can be reaped only once; later calls must answer from the stored code, since
    // waitpid would then fail.
    if (exit_code_) return exit_code_;
    if (timeout_ms != 0 && pidfd_ >= 0) {
      pollfd p{pidfd_, POLLIN, 0};
      int rc;
      do {
        rc = poll(&p, 1, timeout_ms);
      } while (rc < 0 && errno == EINTR);
      if (rc == 0) return std::nullopt;
    }
    int status = 0;
    pid_t r;
    do {
      // With a pidfd, the poll above has done the waiting and WNOHANG just collects the result.
      r = waitpid(pid_, &status, timeout_ms == 0 || pidfd_ >= 0 ? WNOHANG : 0);
    } while (r < 0 && errno == EINTR);
    if (r == 0 && pidfd_ < 0 && timeout_ms != 0) return std::nullopt;
    if (r != pid_) return std::nullopt;
    // A child ended by a signal gets the shell's convention: SIGKILL (9) becomes 137.
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return exit_code_;
  }

  bool Running() override { return !Wait(0).has_value(); }

  void Terminate(bool force) override {
    // Once reaped, the pid may belong to another process, so no signal may be sent to it.
    if (exit_code_) return;
    const int sig = force ? SIGKILL : SIGTERM;
    if (group_) {
      // A negative pid addresses the whole group. That works because the child was spawned as
      // leader of its own group, whose id equals its pid.
      kill(-pid_, sig);
    } else {
      kill(pid_, sig);
    }
  }

  int Id() const override { return pid_; }
  int WaitHandle() const override { return pidfd_; }

 private:
  pid_t pid_;
  bool group_;
  int pidfd_ = -1;
  std::optional<int> exit_code_;
};

}  // namespace

std::unique_ptr<ChildProcess> SpawnProcess(const std::string& program,
                                           const std::vector<std::string>& arguments,
                                           const SpawnOptions& options, std::string* error,
                                           int* error_code) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  std::vector<std::string> env_store;
  for (char** e = environ; e && *e; ++e) env_store.emplace_back(*e);
  for (const auto& extra : options.environment) {
    // The name keeps its '=' so that only the exact variable is replaced: "PATH=/x" removes
    // "PATH=..." but leaves "PATHEXT=..." alone.
    const std::string name = extra.substr(0, extra.find('=') + 1);
    std::erase_if(env_store, [&](const std::string& s) { return s.rfind(name, 0) == 0; });
    env_store.push_back(extra);
  }
  std::vector<char*> envp;
  // Pointers are taken only now that env_store is complete; growing it later would leave them
  // dangling.
  for (auto& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!options.working_folder.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.working_folder.c_str());
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (options.new_process_group) flags |= POSIX_SPAWN_SETPGROUP;
  posix_spawnattr_setflags(&attributes, flags);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t all, none;
  // The child starts with default signal actions and an empty mask. Otherwise it would inherit
  // this process's ignored signals, such as the SIGPIPE that StartSockets ignores.
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);

  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) {
    // posix_spawn returns its error number instead of setting errno.
    if (error) *error = std::strerror(rc);
    if (error_code) *error_code = rc;
    return nullptr;
  }
  return std::make_unique<ChildProcessImpl>(pid, options.new_process_group);
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path || name.empty()) return {};
  std::string list = path;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string dir = list.substr(start, end - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    // After the last entry, end is list.size(), so start passes it and the loop ends.
    start = end + 1;
  }
  return {};
}

}  // namespace platform
