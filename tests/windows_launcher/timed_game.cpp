// A windowless stand-in for the game, copied as quintora.exe beside the launcher under Wine: it
// logs its start to logs/quintora.log in its working folder, waits
// QUINTORA_STANDIN_EXIT_AFTER seconds, logs its end and ends with QUINTORA_STANDIN_EXIT_CODE.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

void Log(const std::string& line) {
  std::filesystem::create_directories("logs");
  std::ofstream("logs/quintora.log", std::ios::app) << line << std::endl;
}

double Number(const char* name) {
  const char* text = std::getenv(name);
  return text ? std::atof(text) : 0;
}

}  // namespace

int main(int argc, char**) {
  Log("start with " + std::to_string(argc - 1) + " arguments");
  std::this_thread::sleep_for(
      std::chrono::duration<double>(Number("QUINTORA_STANDIN_EXIT_AFTER")));
  const int code = static_cast<int>(Number("QUINTORA_STANDIN_EXIT_CODE"));
  Log("exit " + std::to_string(code));
  return code;
}
