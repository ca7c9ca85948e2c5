// A fresh folder for one test, removed afterwards; paths in and out are UTF-8.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files.h"
#include "platform/random.h"

namespace platform::testing {

// The path constructor reads char8_t text as UTF-8 on every platform; plain char text would be
// read in the native narrow encoding, which on Windows need not be UTF-8.
inline std::filesystem::path Utf8Path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string PathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class TestFolder {
 public:
  TestFolder() {
    // The random number keeps tests that run at the same time out of each other's folders.
    path_ = std::filesystem::temp_directory_path() /
            ("quintora-platform-" + std::to_string(SecureRandom32()));
    std::filesystem::create_directories(path_);
  }
  ~TestFolder() {
    // With an error code, remove_all reports a failed removal there instead of throwing, which
    // would end the program from a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the folder while the other object still uses it.
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  // The UTF-8 path of name inside the folder.
  std::string operator/(const std::string& name) const {
    return PathText(path_) + PathSeparator() + name;
  }
  std::string path() const { return PathText(path_); }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const std::string& text) {
  // An existing file is overwritten, and the temporary stream closes it at the end of the
  // statement, so a read straight after sees the text.
  std::ofstream(Utf8Path(path), std::ios::binary) << text;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(Utf8Path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace platform::testing
