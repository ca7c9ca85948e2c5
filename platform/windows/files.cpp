#include "platform/files.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

#include "platform/windows/wide_text.h"

namespace platform {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

DWORD Attributes(const std::string& path) { return GetFileAttributesW(Widen(path).c_str()); }

}  // namespace

std::string ExecutableFolder() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return ".";
    if (n < buffer.size()) {
      std::wstring path(buffer.data(), n);
      size_t slash = path.size();
      while (slash > 0 && !IsSeparator(path[slash - 1])) --slash;
      if (slash == 0) return ".";
      // A drive root keeps its separator ("C:\"), as "/" does on POSIX.
      const size_t keep = slash == 3 && path[1] == L':' ? slash : slash - 1;
      return Narrow(std::wstring_view(path).substr(0, keep));
    }
    buffer.resize(buffer.size() * 2);  // the path was cut short
  }
}

std::string HomeFolder() {
  const wchar_t* home = _wgetenv(L"USERPROFILE");
  return home ? Narrow(home) : std::string();
}

std::string AccountName() {
  // Longer names fail, and the caller then uses its default name.
  wchar_t name[64];
  DWORD size = 64;
  if (!GetUserNameW(name, &size) || size == 0) return {};
  return Narrow(std::wstring_view(name, size - 1));  // size counts the terminating zero
}

std::optional<uint64_t> FreeSpace(const std::string& path) {
  ULARGE_INTEGER available;
  std::wstring folder = Widen(path);
  // The call wants a folder; a file's space is its folder's.
  if (!DirectoryExists(path)) {
    size_t slash = folder.size();
    while (slash > 0 && !IsSeparator(folder[slash - 1])) --slash;
    folder = slash == 0 ? L"." : folder.substr(0, slash);
  }
  if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return available.QuadPart;
}

bool MoveReplace(const std::string& from, const std::string& to, std::string* error) {
  if (MoveFileExW(Widen(from).c_str(), Widen(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  if (error) *error = SystemErrorText(GetLastError());
  return false;
}

bool FileExists(const std::string& path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
  const DWORD a = Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ExecutableFileName(const std::string& stem) { return stem + ".exe"; }

char PathSeparator() { return '\\'; }

const char* TextLineEnd() { return "\r\n"; }

}  // namespace platform
