#include "platform/console.h"

#include <signal.h>
#include <unistd.h>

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

}  // namespace platform
