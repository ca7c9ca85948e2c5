// Splits the input at zero bytes into arguments and reads them as quintora_net's command line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "remote/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back().push_back(static_cast<char>(data[i]));
    }
  }
  const remote::CommandLine line = remote::ParseCommandLine(arguments);
  if (line.mode == remote::Mode::kJoin && line.address.empty()) __builtin_trap();
  remote::ParseJoinAddress(arguments.back());
  return 0;
}
