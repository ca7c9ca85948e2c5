/*
 * Turns launch choices into argument lists for the game and the remote-play client, leaving out an
 * option altogether when its value is empty or zero. Each Build function passes the matching list
 * to JoinArguments, so the one-line text and the argument vector carry the same arguments in the
 * same order. Nothing is kept between calls.
 */
#include "launcher/game_arguments.h"

#include "netplay/lobby/lobby_protocol.h"

namespace launcher {
namespace {

// Length in UTF-16 units, the measure the Windows command line uses.
size_t Utf16Length(std::string_view text) {
  size_t units = 0;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // UTF-8 continuation bytes (10xxxxxx) add nothing, so a character counts once, by its lead
    // byte. The two bytes C3 A9 give 1; a four-byte character starting with F0 gives 2.
    if ((byte & 0xC0) != 0x80) ++units;
    if (byte >= 0xF0) ++units;  // a surrogate pair
  }
  return units;
}

}  // namespace

std::vector<std::string> GameArgumentList(bool hosting, const std::string& lobby_payload,
                                          const std::string& game_folder) {
  std::vector<std::string> arguments;
  if (hosting) arguments.push_back("--net_host");
  if (!lobby_payload.empty()) arguments.push_back("--net_lobby=" + lobby_payload);
  if (!game_folder.empty()) {
    // Trimmed in a copy: "D:\games\" becomes "D:\games", while "D:\" has only 3 units and stays
    // whole. The separators are single bytes, so popping one never splits a character.
    std::string folder = game_folder;
    // A drive root such as D:\ keeps its separator; no other trailing one meets the quote.
    while (Utf16Length(folder) > 3 && (folder.back() == '\\' || folder.back() == '/')) {
      folder.pop_back();
    }
    arguments.push_back("--game_data_root=" + folder);
  }
  return arguments;
}

std::vector<std::string> ClientArgumentList(const JoinedLobby& lobby, const std::string& net_name,
                                            int seat, int wait_seconds) {
  std::string address = lobby.host;
  if (lobby.port != netplay::DefaultLobbyPort) {
    // A colon in the host marks an IPv6 literal, whose own colons must stay apart from the port's:
    // "::1" with port 5000 becomes "[::1]:5000". With the default port the host goes out bare.
    if (address.find(':') != std::string::npos) address = "[" + address + "]";
    address += ":" + std::to_string(lobby.port);
  }
  std::vector<std::string> arguments = {"--join", address, "--name", net_name};
  if (seat != 0) {
    arguments.push_back("--slot");
    arguments.push_back(std::to_string(seat));
  }
  if (wait_seconds != 0) {
    arguments.push_back("--wait");
    arguments.push_back(std::to_string(wait_seconds));
  }
  return arguments;
}

std::string BuildGameArguments(bool hosting, const std::string& lobby_payload,
                               const std::string& game_folder) {
  return JoinArguments(GameArgumentList(hosting, lobby_payload, game_folder));
}

std::string BuildClientArguments(const JoinedLobby& lobby, const std::string& net_name, int seat,
                                 int wait_seconds) {
  return JoinArguments(ClientArgumentList(lobby, net_name, seat, wait_seconds));
}

}  // namespace launcher
