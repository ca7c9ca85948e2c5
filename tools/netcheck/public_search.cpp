// netcheck public-search: the Join page's Public games list, one row per lobby.
#include <string>
#include <vector>

#include "reach/dht/find_public_lobbies.h"
#include "tools/netcheck/command.h"
#include "tools/netcheck/lobby_console.h"

namespace {

int Run(const std::vector<std::string>& args) {
  // The command has no options, so any argument is a usage error.
  if (!args.empty()) return netcheck::UsageError("public-search");
  std::string error;
  const std::vector<netplay::LobbyInfo> found = reach::FindPublicLobbies(error);
  // Failure is told by the error text, not by an empty list: a search that finds no lobbies prints
  // no rows and returns kOk.
  if (!error.empty()) {
    netcheck::Say("Couldn't search for public games: " + error + ".");
    return netcheck::kFailed;
  }
  for (const netplay::LobbyInfo& info : found) netcheck::Say(netcheck::LobbyRow(info));
  return netcheck::kOk;
}

netcheck::Register reg({"public-search", "", Run});

}  // namespace
