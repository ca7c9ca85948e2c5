// The Join online page: public games, games on the local network, and a code or address.
#include <imgui.h>

#include "launcher/launcher.h"
#include "launcher/pages/text_field.h"
#include "launcher/pages/theme.h"
#include "netplay/lobby/join_target.h"

namespace launcher {
namespace {

std::string EmptyListText(const Online& online) {
  if (online.selected_list == 1) {
    return online.last_network_result < 0 ? "Looking for games..."
                                          : "No games found on your network yet. Still looking...";
  }
  if (!online.public_error.empty()) {
    return "Couldn't search for public games: " + online.public_error + ".";
  }
  return online.last_public_result < 0
             ? "Searching for public games (this takes a few seconds)..."
             : "No public games right now. Host one and list it for everyone!";
}

}  // namespace

void Launcher::DrawGameList() {
  const float s = dpi_scale;
  const std::vector<netplay::LobbyInfo>& list =
      online.selected_list == 1 ? online.network_list : online.public_list;
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4{1, 1, 1, 0.7f});
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 8 * s);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {12 * s, 8 * s});
  ImGui::BeginChild("found", {0, 170 * s}, false,
                    ImGuiWindowFlags_NavFlattened | ImGuiWindowFlags_AlwaysUseWindowPadding);
  if (list.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, kMutedText);
    ImGui::TextWrapped("%s", EmptyListText(online).c_str());
    ImGui::PopStyleColor();
  }
  const float button_x = ImGui::GetWindowContentRegionMax().x - 90 * s;
  for (size_t i = 0; i < list.size(); ++i) {
    const netplay::LobbyInfo& info = list[i];
    // A row is its lobby, wherever the refreshed list puts it: a click started on one game
    // never lands on another that moved into its place.
    ImGui::PushID(static_cast<int>(info.instance_id));
    ImGui::PushID((info.address + ":" + std::to_string(info.port)).c_str());
    const float top = ImGui::GetCursorPosY();
    ImGui::PushTextWrapPos(button_x - ImGui::GetStyle().ItemSpacing.x);
    ImGui::PushFont(Font(true, 17));
    ImGui::TextUnformatted(netplay::LobbyRowTitle(info).c_str());
    ImGui::PopFont();
    ImGui::TextColored(kMutedText, "%s", netplay::LobbyRowSubtitle(info).c_str());
    ImGui::PopTextWrapPos();
    const float bottom = ImGui::GetCursorPosY();
    ImGui::SetCursorPos({button_x, top + 6 * s});
    ImGui::BeginDisabled(online.join.Running() || info.players >= 4);
    if (i == 0 && focus_request) {
      ImGui::SetKeyboardFocusHere();
      focus_request = false;
    }
    if (ImGui::Button("Join", {90 * s, 0})) StartJoin(info.address, info.port);
    if (i == 0) ImGui::SetItemDefaultFocus();
    ImGui::EndDisabled();
    ImGui::SetCursorPosY(std::max(bottom, ImGui::GetCursorPosY()));
    ImGui::PopID();
    ImGui::PopID();
  }
  ImGui::EndChild();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
}

void Launcher::DrawJoinPage() {
  const float s = dpi_scale;
  PageHeading("Join a game",
              "Pick a public game or one on your network, or enter the code or address a friend "
              "sent you.");
  if (ImGui::BeginTabBar("lists")) {
    if (ImGui::BeginTabItem("Public games")) {
      online.selected_list = 0;
      ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("On your network")) {
      online.selected_list = 1;
      ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
  }
  DrawGameList();

  SectionHeading("Join with a code or address");
  const float column = ImGui::GetContentRegionAvail().x;
  const bool entered =
      TextField("##address", "e.g. 6B01R-GETQ0 or 192.168.1.20", &settings.join_address, 0,
                column - 100 * s, ImGuiInputTextFlags_EnterReturnsTrue);
  if (ImGui::IsItemDeactivatedAfterEdit()) SaveSettings();
  const std::optional<netplay::JoinTarget> target = netplay::ParseJoinTarget(settings.join_address);
  ImGui::SameLine();
  ImGui::BeginDisabled(!target || online.join.Running());
  const bool pressed = ImGui::Button("Join##code", {-1, 0});
  ImGui::EndDisabled();
  if ((pressed || entered) && target && !online.join.Running()) {
    StartJoin(target->host, target->port);
  }
  if (!target && !settings.join_address.empty()) {
    ImGui::TextColored(kRedText, "That isn't a join code or an address.");
  }

  SectionHeading("Your name");
  PlayerNameField();
  if (online.join.Running()) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(kMutedText, "Connecting...");
    ImGui::SameLine();
    if (ImGui::Button("Cancel##join")) CancelJoin();
  }
}

}  // namespace launcher
