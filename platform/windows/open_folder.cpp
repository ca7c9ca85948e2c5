#include "platform/open_folder.h"

#include <windows.h>
// after windows.h
#include <shellapi.h>

#include "platform/windows/wide_text.h"

namespace platform {

bool OpenFolder(const std::string& folder) {
  // Values above 32 mean success.
  const auto result = reinterpret_cast<intptr_t>(
      ShellExecuteW(nullptr, L"open", Widen(folder).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

}  // namespace platform
