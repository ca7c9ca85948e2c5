// The Host online page and the player-name field it shares with the Join page.
#include <imgui.h>

#include <algorithm>

#include "launcher/launcher.h"
#include "launcher/pages/player_name.h"
#include "launcher/pages/text_field.h"
#include "launcher/pages/theme.h"

namespace launcher {

void Launcher::PlayerNameField() {
  if (TextField("##name", "", &settings.net_name, 64, 280 * dpi_scale)) {
    settings.net_name = SanitizeName(settings.net_name, false);
  }
  if (ImGui::IsItemDeactivatedAfterEdit()) {
    settings.net_name = SanitizeName(settings.net_name, true);
    if (settings.net_name.empty()) settings.net_name = DefaultPlayerName();
    SaveSettings();
  }
}

void Launcher::DrawHostPage() {
  const float s = dpi_scale;
  PageHeading("Host an online game",
              "Open a lobby, invite up to three friends, and start the game when everyone is "
              "ready.");
  GameFilesPanel();

  SectionHeading("Game name");
  const std::string hint = settings.net_name + "'s game";
  if (TextField("##lobby", hint.c_str(), &settings.lobby_name, 64, 360 * s)) {
    settings.lobby_name = SanitizeName(settings.lobby_name, false);
  }
  if (ImGui::IsItemDeactivatedAfterEdit()) {
    settings.lobby_name = SanitizeName(settings.lobby_name, true);
    SaveSettings();
  }

  SectionHeading("Your name");
  ImGui::SameLine(304 * s);  // from the column's start
  SectionHeading("Port");
  PlayerNameField();
  ImGui::SameLine(304 * s);
  ImGui::SetNextItemWidth(110 * s);
  if (ImGui::InputInt("##port", &settings.net_port, 0, 0)) {
    settings.net_port = std::clamp(settings.net_port, 1, 65535);
  }
  if (ImGui::IsItemDeactivatedAfterEdit()) SaveSettings();

  Gap(2);
  if (ImGui::Checkbox("List it in Public games, so anyone can find and join it",
                      &settings.public_lobby)) {
    SaveSettings();
  }
  if (ImGui::Checkbox("Open the port on my router automatically (UPnP)", &settings.upnp)) {
    SaveSettings();
  }
  Gap(4);
  ImGui::PushStyleColor(ImGuiCol_Text, kMutedText);
  ImGui::TextWrapped(
      "Friends on your network see your game in their Join list. Over the internet, friends "
      "join with a code, or anyone from Public games (which shows your internet address to "
      "players looking for games). That needs TCP port %d open on your router: the launcher "
      "asks the router for you, or forward it to this PC yourself.\nIn the game, choose \"Play "
      "With: Multiple\" so every player gets their own controller.",
      settings.net_port);
  ImGui::PopStyleColor();

  if (ActionButton("Open lobby", missing_game_files.empty())) OpenLobby();
}

}  // namespace launcher
