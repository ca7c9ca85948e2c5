/*
 * Draws the form for opening a lobby and the name field, both editing the launcher's settings in
 * place. Text is cleaned on each edit and once more when the field is left, and only then saved,
 * so typing doesn't save at every key; the checkboxes save at once. The lobby itself is opened by
 * the launcher, from the button at the end.
 */
#include "launcher/pages/host_page.h"

#include <imgui.h>

#include <algorithm>

#include "launcher/launcher.h"
#include "launcher/pages/player_name.h"
#include "launcher/pages/text_field.h"
#include "launcher/pages/theme.h"

namespace launcher {

void PlayerNameField(Launcher& app) {
  if (TextField("##name", "", &app.settings.net_name, 64, 280 * app.dpi_scale)) {
    app.settings.net_name = SanitizeName(app.settings.net_name, false);
  }
  // This asks about the last item drawn, so it must stay directly behind the field. The final
  // cleaning passes true where the one during typing passes false.
  if (ImGui::IsItemDeactivatedAfterEdit()) {
    app.settings.net_name = SanitizeName(app.settings.net_name, true);
    // A name left empty after the final cleaning is replaced before it is saved.
    if (app.settings.net_name.empty()) app.settings.net_name = DefaultPlayerName();
    app.SaveSettings();
  }
}

void DrawHostPage(Launcher& app) {
  const float s = app.dpi_scale;
  app.PageHeading("Host an online game",
                  "Open a lobby, invite up to three friends, and start the game when everyone is "
                  "ready.");
  DrawGameFilesPanel(app);

  app.SectionHeading("Game name");
  // Rebuilt every frame from the current player name: "Ana" gives "Ana's game". It shows only
  // while the lobby name is empty, which, unlike the player name, may be saved empty.
  const std::string hint = app.settings.net_name + "'s game";
  if (TextField("##lobby", hint.c_str(), &app.settings.lobby_name, 64, 360 * s)) {
    app.settings.lobby_name = SanitizeName(app.settings.lobby_name, false);
  }
  if (ImGui::IsItemDeactivatedAfterEdit()) {
    app.settings.lobby_name = SanitizeName(app.settings.lobby_name, true);
    app.SaveSettings();
  }

  app.SectionHeading("Your name");
  ImGui::SameLine(304 * s);  // from the column's start
  app.SectionHeading("Port");
  PlayerNameField(app);
  // The same offset as for the headings keeps the port under its title: the name field is 280
  // wide, which leaves a gap of 24 before 304.
  ImGui::SameLine(304 * s);
  ImGui::SetNextItemWidth(110 * s);
  // Steps of 0 leave out the plus and minus buttons. Each edit is clamped to a valid TCP port, so
  // 0 becomes 1 and 70000 becomes 65535.
  if (ImGui::InputInt("##port", &app.settings.net_port, 0, 0)) {
    app.settings.net_port = std::clamp(app.settings.net_port, 1, 65535);
  }
  if (ImGui::IsItemDeactivatedAfterEdit()) app.SaveSettings();

  app.Gap(2);
  if (ImGui::Checkbox("List it in Public games, so anyone can find and join it",
                      &app.settings.public_lobby)) {
    app.SaveSettings();
  }
  if (ImGui::Checkbox("Open the port on my router automatically (UPnP)", &app.settings.upnp)) {
    app.SaveSettings();
  }
  app.Gap(4);
  ImGui::PushStyleColor(ImGuiCol_Text, kMutedText);
  ImGui::TextWrapped(
      "Friends on your network see your game in their Join list. Over the internet, friends "
      "join with a code, or anyone from Public games (which shows your internet address to "
      "players looking for games). That needs TCP port %d open on your router: the launcher "
      "asks the router for you, or forward it to this PC yourself.\nIn the game, choose \"Play "
      "With: Multiple\" so every player gets their own controller.",
      app.settings.net_port);
  ImGui::PopStyleColor();

  // ActionButton returns false while it is disabled, so no lobby opens from here until the last
  // look at the game folder found every file.
  if (app.ActionButton("Open lobby", app.game_files().Complete())) app.OpenLobby();
}

}  // namespace launcher
