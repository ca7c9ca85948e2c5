// The lobby screen, drawn in place of the Host and Join pages while the player is in a lobby.
// It keeps the chat's typed line and how far the chat was scrolled; the lobby itself is the
// launcher's online session.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace netplay {
struct ChatLine;
}  // namespace netplay

namespace launcher {

class Launcher;

class LobbyScreen {
 public:
  void Draw(Launcher& app);

 private:
  void DrawChat(Launcher& app, const std::vector<netplay::ChatLine>& chat, bool waiting_hint);

  // The user interface's frame that last drew the screen. A screen that appears anew (a lobby
  // opened or joined) starts with an empty chat line and scrolls to the chat's end.
  int drawn_frame_ = -1;
  std::string chat_input_;
  size_t chat_lines_seen_ = 0;
};

}  // namespace launcher
