#include "platform/console.h"

#include <windows.h>

namespace platform {
namespace {

std::atomic<std::atomic<bool>*> interrupt_flag{nullptr};

// Runs on a thread of the system's own; TRUE keeps the process alive.
BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (std::atomic<bool>* flag = interrupt_flag.load()) flag->store(true);
  return TRUE;
}

}  // namespace

bool StderrIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void SetFlagOnInterrupt(std::atomic<bool>* flag) {
  interrupt_flag = flag;
  SetConsoleCtrlHandler(OnControl, TRUE);
}

}  // namespace platform
