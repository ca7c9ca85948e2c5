// The Join online page: public games, games on the local network, and a code or address. It
// keeps the two game lists and their repeating searches; the typed address is a setting.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "launcher/background.h"
#include "netplay/lobby/lobby_info.h"

namespace launcher {

class Launcher;

class JoinPage {
 public:
  // Once per frame before drawing, while the page shows: takes finished searches' results and
  // starts the next searches at their time.
  void RunSearches(Launcher& app);
  void Draw(Launcher& app);

 private:
  void DrawGameList(Launcher& app);
  std::string EmptyListText() const;

  Background<std::pair<std::vector<netplay::LobbyInfo>, std::string>> public_search_;
  std::vector<netplay::LobbyInfo> public_list_;
  std::string public_error_;
  double last_public_result_ = -100.0;
  Background<std::vector<netplay::LobbyInfo>> network_search_;
  std::vector<netplay::LobbyInfo> network_list_;
  double last_network_result_ = -10.0;
  int selected_list_ = 0;  // 0 public games, 1 on your network
};

}  // namespace launcher
