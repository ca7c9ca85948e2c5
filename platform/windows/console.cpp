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

// A console's line arrives whole: true once Enter is among its waiting key presses.
bool ConsoleLineWaiting(HANDLE in) {
  INPUT_RECORD records[128];
  DWORD count = 0;
  if (!PeekConsoleInputW(in, records, 128, &count)) return false;
  for (DWORD i = 0; i < count; ++i) {
    const INPUT_RECORD& r = records[i];
    if (r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown &&
        r.Event.KeyEvent.uChar.UnicodeChar == L'\r') {
      return true;
    }
  }
  return false;
}

bool ReadInto(HANDLE in, DWORD size, std::string* bytes) {
  char buffer[4096];
  DWORD got = 0;
  if (!ReadFile(in, buffer, size < sizeof buffer ? size : sizeof buffer, &got, nullptr)) {
    return false;
  }
  bytes->append(buffer, got);
  return got > 0;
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

bool ReadStdin(int wait_ms, std::string* bytes) {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (in == nullptr || in == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  if (GetConsoleMode(in, &mode)) {
    // Only a whole line is read, so that the read never waits for typing.
    if (WaitForSingleObject(in, static_cast<DWORD>(wait_ms)) != WAIT_OBJECT_0) return true;
    if (!ConsoleLineWaiting(in)) {
      Sleep(static_cast<DWORD>(wait_ms));
      return true;
    }
    return ReadInto(in, 4096, bytes);
  }
  if (GetFileType(in) == FILE_TYPE_PIPE) {
    DWORD waiting = 0;
    if (!PeekNamedPipe(in, nullptr, 0, nullptr, &waiting, nullptr)) return false;  // closed
    if (waiting == 0) {
      Sleep(static_cast<DWORD>(wait_ms < 50 ? wait_ms : 50));
      return true;
    }
    return ReadInto(in, waiting, bytes);
  }
  return ReadInto(in, 4096, bytes);  // a file or the null device: never waits
}

}  // namespace platform
