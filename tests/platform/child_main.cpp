// Started by the process tests:
//   platform_test_child args FILE ARGS...   writes ARGS to FILE, each followed by a zero byte
//   platform_test_child cwd FILE            writes the current folder to FILE
//   platform_test_child env NAME FILE       writes the variable's value to FILE
//   platform_test_child exit CODE           ends with that code
//   platform_test_child sleep MS            waits, then ends with 0
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/command_line.h"

namespace {

std::filesystem::path Utf8Path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

int Write(const std::string& file, const std::string& text) {
  std::ofstream out(Utf8Path(file), std::ios::binary);
  out << text;
  return out.good() ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = platform::ProgramArguments(argc, argv);
  if (args.size() >= 2 && args[0] == "args") {
    std::string text;
    for (size_t i = 2; i < args.size(); ++i) text += args[i] + '\0';
    return Write(args[1], text);
  }
  if (args.size() == 2 && args[0] == "cwd") {
    const std::u8string folder = std::filesystem::current_path().u8string();
    return Write(args[1], std::string(folder.begin(), folder.end()));
  }
  if (args.size() == 3 && args[0] == "env") {
    const char* value = std::getenv(args[1].c_str());
    return Write(args[2], value ? value : "(unset)");
  }
  if (args.size() == 2 && args[0] == "exit") return std::atoi(args[1].c_str());
  if (args.size() == 2 && args[0] == "sleep") {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(args[1].c_str())));
    return 0;
  }
  return 2;
}
