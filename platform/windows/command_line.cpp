#include "platform/command_line.h"

#include <windows.h>
// after windows.h
#include <shellapi.h>

#include "platform/windows/wide_text.h"

namespace platform {

std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> out;
  if (!list) return out;
  for (int i = 1; i < count; ++i) out.push_back(Narrow(list[i]));
  LocalFree(list);
  return out;
}

}  // namespace platform
