// netcheck public-search: the Join page's Public games list, one row per lobby.
#include <cstdio>
#include <string>
#include <vector>

#include "reach/dht/find_public_lobbies.h"
#include "tools/netcheck/command.h"

namespace {

std::string Row(const netplay::LobbyInfo& info) {
  char id[9];
  std::snprintf(id, sizeof id, "%08X", static_cast<unsigned>(info.instance_id));
  return info.address + "\t" + std::to_string(info.port) + "\t" + netplay::LobbyRowTitle(info) +
         "\t" + netplay::LobbyRowSubtitle(info) + "\t" + id;
}

int Run(const std::vector<std::string>& args) {
  if (!args.empty()) return netcheck::UsageError("public-search");
  std::string error;
  const std::vector<netplay::LobbyInfo> found = netplay::FindPublicLobbies(error);
  if (!error.empty()) {
    netcheck::Say("Couldn't search for public games: " + error + ".");
    return netcheck::kFailed;
  }
  for (const netplay::LobbyInfo& info : found) netcheck::Say(Row(info));
  return netcheck::kOk;
}

netcheck::Register reg({"public-search", "", Run});

}  // namespace
