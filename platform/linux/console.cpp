/*
 * Lets a program stop on Ctrl+C while it polls standard input: the SIGINT handler does nothing but
 * set the caller's atomic flag, and a wait or read cut short by a signal counts as "nothing yet",
 * so the caller gets a chance to look at that flag.
 */
#include "platform/console.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

std::atomic<std::atomic<bool>*> interrupt_flag{nullptr};

void OnInterrupt(int) {
  if (std::atomic<bool>* flag = interrupt_flag.load()) flag->store(true);
}

}  // namespace

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void SetFlagOnInterrupt(std::atomic<bool>* flag) {
  interrupt_flag = flag;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

// True with nothing appended means a time-out or an interruption, so the caller may call again;
// false means end of input or a real error.
bool ReadStdin(int wait_ms, std::string* bytes) {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  const int ready = poll(&in, 1, wait_ms);
  if (ready == 0 || (ready < 0 && errno == EINTR)) return true;
  if (ready < 0) return false;
  char buffer[4096];
  const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
  if (got < 0) return errno == EINTR || errno == EAGAIN;
  bytes->append(buffer, static_cast<size_t>(got));
  return got > 0;
}

}  // namespace platform
