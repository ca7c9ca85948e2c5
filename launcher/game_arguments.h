// The command lines of the game and of the remote-play client. The lists are what a child gets
// as its argument vector; the Build... texts are the same joined into one command line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// The lobby this launcher joined, as the join reached it.
struct JoinedLobby {
  std::string host;  // IPv4 address, host name or IPv6 literal
  uint16_t port = 27360;
};

// Quotes one argument so that the standard Windows command-line splitter gives it back.
std::string QuoteArgument(std::string_view argument);
// Each argument quoted, joined by single spaces.
std::string JoinArguments(const std::vector<std::string>& arguments);

std::vector<std::string> GameArgumentList(bool hosting, const std::string& lobby_payload,
                                          const std::string& game_folder);
std::vector<std::string> ClientArgumentList(const JoinedLobby& lobby, const std::string& net_name,
                                            int seat, int wait_seconds);

std::string BuildGameArguments(bool hosting, const std::string& lobby_payload,
                               const std::string& game_folder);
std::string BuildClientArguments(const JoinedLobby& lobby, const std::string& net_name, int seat,
                                 int wait_seconds);

}  // namespace launcher
