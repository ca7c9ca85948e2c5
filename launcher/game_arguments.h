// The command lines of the game and of the remote-play client. The lists are what a child gets
// as its argument vector; the Build... texts are the same joined into one command line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_line.h"

namespace launcher {

// The lobby this launcher joined, as the join reached it.
struct JoinedLobby {
  std::string host;  // IPv4 address, host name or IPv6 literal
  uint16_t port = 27360;
};

// Quoting for the standard Windows command-line splitter; each argument quoted, joined by spaces.
using platform::JoinArguments;
using platform::QuoteArgument;

std::vector<std::string> GameArgumentList(bool hosting, const std::string& lobby_payload,
                                          const std::string& game_folder);
std::vector<std::string> ClientArgumentList(const JoinedLobby& lobby, const std::string& net_name,
                                            int seat, int wait_seconds);

std::string BuildGameArguments(bool hosting, const std::string& lobby_payload,
                               const std::string& game_folder);
std::string BuildClientArguments(const JoinedLobby& lobby, const std::string& net_name, int seat,
                                 int wait_seconds);

}  // namespace launcher
