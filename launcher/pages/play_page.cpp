#include <imgui.h>

#include "launcher/launcher.h"
#include "launcher/pages/theme.h"

namespace launcher {

void Launcher::DrawPlayPage() {
  PageHeading("Play on this PC",
              "Up to four players on one screen. Add computer players in the game's setup.");
  GameFilesPanel();
  ImGui::TextWrapped(
      "Connect a controller for each player, then choose \"Play With: Multiple\" in the game. "
      "With one controller, players pass it around.");
  Gap(4);
  ImGui::TextColored(kMutedText, "%s",
                     settings.fullscreen ? "Starts in fullscreen. Change this in Settings."
                                         : "Starts in a window. Change this in Settings.");
  if (ActionButton("Play", missing_game_files.empty())) {
    StartChild(kGameProgram, GameArgumentList(false, "", settings.game_folder), true);
  }
}

}  // namespace launcher
