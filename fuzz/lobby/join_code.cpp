// Parses arbitrary text as a join code and as a join target; a decoded code must encode back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "netplay/lobby/join_code.h"
#include "netplay/lobby/join_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (auto code = netplay::ParseJoinCode(text)) {
    const std::string again = netplay::MakeJoinCode(code->host, code->port);
    if (again.size() != 11 || netplay::ParseJoinCode(again) != code) std::abort();
  }
  if (auto target = netplay::ParseJoinTarget(text)) {
    if (target->host.empty() || target->port == 0) std::abort();
  }
  return 0;
}
