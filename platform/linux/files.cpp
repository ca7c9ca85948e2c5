/*
 * Answers small questions about the program's surroundings (its own folder, the user, free space,
 * what a path is) straight from the system on each call, keeping no state.
 */
#include "platform/files.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

std::string ExecutableFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return ".";
    // readlink cuts a long path silently and adds no terminator, so a completely filled buffer may
    // hold a cut path: 4096 bytes returned means another try with 8192.
    if (static_cast<size_t>(n) < buffer.size()) {
      std::string path(buffer.data(), static_cast<size_t>(n));
      size_t slash = path.rfind('/');
      if (slash == std::string::npos) return ".";
      return slash == 0 ? "/" : path.substr(0, slash);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home ? home : "";
}

std::string AccountName() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* result = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result ||
      !result->pw_name) {
    return {};
  }
  // pw_name points into buffer, so the name has to be copied into the returned string before
  // buffer is destroyed.
  return result->pw_name;
}

std::optional<uint64_t> FreeSpace(const std::string& path) {
  struct statvfs info {};
  if (statvfs(path.c_str(), &info) != 0) return std::nullopt;
  // The cast comes first so that the product is computed in 64 bits: 1000 available blocks of 4096
  // bytes give 4,096,000.
  return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

bool MoveReplace(const std::string& from, const std::string& to, std::string* error) {
  // rename replaces an existing target in one step, but it fails when the two paths lie on
  // different file systems; nothing is copied then.
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  if (error) *error = std::strerror(errno);
  return false;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string ExecutableFileName(const std::string& stem) { return stem; }

char PathSeparator() { return '/'; }

const char* TextLineEnd() { return "\n"; }

}  // namespace platform
