/*
 * Draws the page that starts the local game, one widget after another in call order. The Play
 * button is given the result of the game files check, and a press hands the game program and its
 * arguments to StartChild. The settings are only read here.
 */
#include "launcher/pages/play_page.h"

#include <imgui.h>

#include "launcher/launcher.h"
#include "launcher/pages/theme.h"

namespace launcher {

void DrawPlayPage(Launcher& app) {
  app.PageHeading("Play on this PC",
                  "Up to four players on one screen. Add computer players in the game's setup.");
  DrawGameFilesPanel(app);
  ImGui::TextWrapped(
      "Connect a controller for each player, then choose \"Play With: Multiple\" in the game. "
      "With one controller, players pass it around.");
  app.Gap(4);
  ImGui::TextColored(kMutedText, "%s",
                     app.settings.fullscreen ? "Starts in fullscreen. Change this in Settings."
                                             : "Starts in a window. Change this in Settings.");
  if (app.ActionButton("Play", app.game_files().Complete())) {
    app.StartChild(kGameProgram, GameArgumentList(false, "", app.settings.game_folder), true);
  }
}

}  // namespace launcher
