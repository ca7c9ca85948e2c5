// A fresh folder under the system's temporary folder, removed with everything in it.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files.h"
#include "platform/random.h"

namespace launcher_test {

// text as the launcher writes it on this OS: every line ended by the OS's line break.
inline std::string WithLineEnds(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Drops the \r of a \r\n pair, so that the \n alone brings the line break: where the break is
    // \n, "a\r\nb" becomes "a\nb". A \r anywhere else is kept.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n') {
      out += platform::TextLineEnd();
    } else {
      out += text[i];
    }
  }
  return out;
}

class TempFolder {
 public:
  TempFolder() {
    char name[32];
    // The name takes 14 + 8 characters and the closing null, 23 of the 32 bytes.
    // create_directories accepts a folder that exists, so a fresh one depends on the random
    // digits.
    std::snprintf(name, sizeof name, "quintora-test-%08x", platform::SecureRandom32());
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    // A test may have taken away the folder's permissions, which would stop the removal. The error
    // codes keep file errors from being thrown out of the destructor.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy's destructor would remove the folder while the other object still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string path() const { return path_.string(); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

  void Write(const std::string& name, const std::string& bytes) const {
    // The unnamed stream closes at the end of this statement, so the file can be read or run right
    // after.
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const { return ReadFile(File(name)); }

  size_t Entries() const {
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(path_); it != decltype(it)(); ++it) ++n;
    return n;
  }

  // A file that cannot be opened reads as empty text.
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path path_;
};

}  // namespace launcher_test
