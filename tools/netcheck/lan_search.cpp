// netcheck lan-search: lists the lobbies that answer on the local networks.
#include "netplay/lobby/search_lan.h"
#include "tools/netcheck/command.h"
#include "tools/netcheck/lobby_console.h"

namespace {

int Run(const std::vector<std::string>& args) {
  int limit = 700;
  std::string value;
  for (size_t i = 0; i < args.size(); ++i) {
    // On success OptionValue leaves i on the value, and the loop's own step then moves to the next
    // option.
    if (!netcheck::OptionValue(args, &i, "--limit", &value)) {
      return netcheck::UsageError("lan-search");
    }
    auto ms = netcheck::ParseNumber(value, 1, 600000);
    if (!ms) return netcheck::UsageError("lan-search");
    limit = *ms;
  }
  const auto found = netplay::SearchLan(limit);
  for (const auto& info : found) netcheck::Say(netcheck::LobbyRow(info));
  // Goes to stderr so that stdout carries nothing but rows; finding no lobby still counts as
  // success.
  if (found.empty()) std::fprintf(stderr, "no lobbies found\n");
  return netcheck::kOk;
}

netcheck::Register reg({"lan-search", "[--limit MS]", Run});

}  // namespace
