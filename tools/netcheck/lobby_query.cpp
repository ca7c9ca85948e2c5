// netcheck lobby-query: asks one game port for its description.
#include "netplay/lobby/join_target.h"
#include "netplay/lobby/query_lobby.h"
#include "tools/netcheck/command.h"
#include "tools/netcheck/lobby_console.h"

namespace {

// Prints one row and returns kOk, or prints "no answer" and returns kFailed. A target that can't
// be parsed is a usage error, and no query is made.
int Run(const std::vector<std::string>& args) {
  if (args.empty()) return netcheck::UsageError("lobby-query");
  int timeout = 2500;
  std::string value;
  for (size_t i = 1; i < args.size(); ++i) {
    if (!netcheck::OptionValue(args, &i, "--timeout", &value)) {
      return netcheck::UsageError("lobby-query");
    }
    // Milliseconds from 1 to 600000, which is ten minutes. Zero is refused, and when the option is
    // repeated the last value counts.
    auto ms = netcheck::ParseNumber(value, 1, 600000);
    if (!ms) return netcheck::UsageError("lobby-query");
    timeout = *ms;
  }
  const auto target = netplay::ParseJoinTarget(args[0]);
  if (!target) return netcheck::UsageError("lobby-query");
  const auto info = netplay::QueryLobby(target->host, target->port, timeout);
  if (!info) {
    netcheck::Say("no answer");
    return netcheck::kFailed;
  }
  netcheck::Say(netcheck::LobbyRow(*info));
  return netcheck::kOk;
}

netcheck::Register reg({"lobby-query", "TARGET [--timeout MS]", Run});

}  // namespace
