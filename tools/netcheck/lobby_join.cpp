// netcheck lobby-join: joins a lobby by code or address and runs the seat from stdin.
#include "netplay/lobby/join_target.h"
#include "netplay/lobby/lobby_client.h"
#include "tools/netcheck/command.h"
#include "tools/netcheck/lobby_console.h"

namespace {

int Run(const std::vector<std::string>& args) {
  // The target has to come first: args[0] is read as the address or code, and options are looked
  // for from index 1.
  if (args.empty()) return netcheck::UsageError("lobby-join");
  std::string name, value;
  bool ready = false;
  std::vector<std::string> says;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--ready") {
      ready = true;
    } else if (netcheck::OptionValue(args, &i, "--say", &value)) {
      // --say may be repeated; the texts are kept in order and sent right after joining, before
      // any line from stdin is handled.
      says.push_back(value);
    } else if (!netcheck::OptionValue(args, &i, "--name", &name)) {
      return netcheck::UsageError("lobby-join");
    }
  }
  const auto target = netplay::ParseJoinTarget(args[0]);
  if (!target) {
    netcheck::Say("That isn't a join code or an address.");
    return netcheck::UsageError("lobby-join");
  }

  netcheck::CatchStopSignals();
  std::string error;
  auto client = netplay::ConnectLobby(target->host, target->port, name, &error);
  if (!client) {
    netcheck::Say("Couldn't join: " + error + ".");
    return netcheck::kFailed;
  }
  const std::string seat = std::to_string(client->Seat());
  netcheck::Say("Joined as seat " + seat);
  for (const std::string& text : says) client->Say(text);

  netcheck::LobbyPrinter printer;
  netcheck::StdinLines input;
  // Makes --ready act once, on the first roster. Without it each pass would set ready again and
  // undo an "unready" typed later.
  bool roster_seen = false;
  while (!netcheck::StopRequested()) {
    const netplay::LobbyState state = client->GetState();
    // The host's own seat is always taken: the first roster has arrived once it shows.
    if (state.seated[0]) {
      printer.Roster(state);
      if (!roster_seen && ready) client->SetReady(true);
      roster_seen = true;
    }
    // Chat is printed before the status is checked, so lines already received still show when this
    // pass ends the command.
    printer.Chat(client->GetChat());
    std::string message;
    // Only kInLobby carries on to read stdin. A starting game ends the command with kOk, and a
    // closed lobby with kFailed and the text that GetStatus put in message.
    switch (client->GetStatus(&message)) {
      case netplay::LobbyStatus::kStarting:
        netcheck::Say("Game starting: seat " + seat);
        return netcheck::kOk;
      case netplay::LobbyStatus::kClosed:
        netcheck::Say(message);
        return netcheck::kFailed;
      case netplay::LobbyStatus::kInLobby:
        break;
    }
    if (auto line = input.Next()) {
      if (*line == "ready" || *line == "unready") {
        // The comparison supplies the argument: "ready" sends true and "unready" sends false.
        client->SetReady(*line == "ready");
      } else if (line->starts_with("say ")) {
        client->Say(line->substr(4));
      } else if (*line == "leave") {
        // Leaves the while loop, unlike the break in the switch above, which only ends the switch.
        break;
      }
    }
    netcheck::PollPause();
  }
  // Reached by "leave" and by a stop signal. The client is destroyed before the message, so the
  // line is printed once the seat has been given up.
  client.reset();
  netcheck::Say("You left the lobby.");
  return netcheck::kOk;
}

netcheck::Register reg({"lobby-join", "TARGET [--name NAME] [--ready] [--say TEXT]...", Run});

}  // namespace
