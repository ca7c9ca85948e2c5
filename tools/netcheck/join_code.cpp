// netcheck join-code: turns an address and port into a join code, or a code back into both.
#include <charconv>

#include "netplay/lobby/join_code.h"
#include "tools/netcheck/command.h"

namespace {

// One argument is a code to decode, two are an address and port to encode.
int Run(const std::vector<std::string>& args) {
  if (args.size() == 1) {
    const auto target = netplay::ParseJoinCode(args[0]);
    if (!target) {
      netcheck::Say("That isn't a join code.");
      return netcheck::kFailed;
    }
    netcheck::Say(target->host + " " + std::to_string(target->port));
    return netcheck::kOk;
  }
  if (args.size() != 2) return netcheck::UsageError("join-code");
  unsigned port = 0;
  const std::string& p = args[1];
  auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), port);
  // from_chars stops at the first character that doesn't fit, so comparing end turns down "80x".
  // The range check must come before the cast to 16 bits, where 65537 would become 1.
  if (ec != std::errc() || end != p.data() + p.size() || port < 1 || port > 65535) {
    return netcheck::UsageError("join-code");
  }
  const std::string code = netplay::MakeJoinCode(args[0], static_cast<uint16_t>(port));
  // A bad address counts as a failure, while a bad port above is a usage error.
  if (code.empty()) {
    netcheck::Say("That isn't an IPv4 address.");
    return netcheck::kFailed;
  }
  netcheck::Say(code);
  return netcheck::kOk;
}

netcheck::Register reg({"join-code", "A.B.C.D PORT | CODE", Run});

}  // namespace
