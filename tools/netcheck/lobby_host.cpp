// netcheck lobby-host: opens a lobby and its LAN responder and runs it from stdin.
#include "netplay/lobby/lobby_host.h"

#include "netplay/lobby/discovery_responder.h"
#include "netplay/lobby/lobby_protocol.h"
#include "tools/netcheck/command.h"
#include "tools/netcheck/lobby_console.h"

namespace {

// Returns kUsage for a bad option, kFailed when the lobby can't be opened, and kOk after "start",
// "quit" or a stop signal.
int Run(const std::vector<std::string>& args) {
  int port = netplay::DefaultLobbyPort;
  std::string player, lobby_name, value;
  for (size_t i = 0; i < args.size(); ++i) {
    if (netcheck::OptionValue(args, &i, "--port", &value)) {
      // Port 0 passes this check, so the message below shows host->Port() and not the number given
      // here.
      auto p = netcheck::ParseNumber(value, 0, 65535);
      if (!p) return netcheck::UsageError("lobby-host");
      port = *p;
    } else if (!netcheck::OptionValue(args, &i, "--name", &lobby_name) &&
               !netcheck::OptionValue(args, &i, "--player", &player)) {
      return netcheck::UsageError("lobby-host");
    }
  }
  // The player name has to be settled first, because the lobby name may be built from it:
  // "--player Ann" alone gives "Ann's game".
  if (player.empty()) player = netplay::kPlayerNameFallback;
  if (lobby_name.empty()) lobby_name = player + "'s game";

  netcheck::CatchStopSignals();
  std::string error;
  auto host = netplay::CreateLobbyHost(static_cast<uint16_t>(port), lobby_name, player, &error);
  if (!host) {
    netcheck::Say("Couldn't open the lobby: " + error + ".");
    return netcheck::kFailed;
  }
  // The responder's callback keeps this raw pointer, so host must outlive responder. Declaring
  // responder after host ensures it: locals are destroyed in reverse order.
  netplay::LobbyHost* lobby = host.get();
  auto responder = netplay::CreateDiscoveryResponder(
      [lobby] { return netplay::DescribeLobby(lobby->GetState(), lobby->Port()); });
  netcheck::Say("Lobby open on port " + std::to_string(host->Port()));
  if (!responder) netcheck::Say("No LAN answers: UDP port 27360 is in use.");

  netcheck::LobbyPrinter printer;
  netcheck::StdinLines input;
  while (!netcheck::StopRequested()) {
    printer.Roster(host->GetState());
    printer.Chat(host->GetChat());
    if (auto line = input.Next()) {
      if (line->starts_with("say ")) {
        host->Say(line->substr(4));
      } else if (line->starts_with("kick ")) {
        // A seat that isn't a number from 0 to 3 is dropped without a message, and the loop goes
        // on.
        if (auto seat = netcheck::ParseNumber(line->substr(5), 0, 3)) host->Kick(*seat);
      } else if (*line == "start") {
        // The responder goes before StartGame, so its callback isn't left describing a lobby whose
        // game has begun.
        responder.reset();
        host->StartGame();
        netcheck::Say("Game starting");
        return netcheck::kOk;
      } else if (*line == "quit") {
        break;
      }
    }
    netcheck::PollPause();
  }
  return netcheck::kOk;
}

netcheck::Register reg({"lobby-host", "[--port P] [--name LOBBY] [--player NAME]", Run});

}  // namespace
