/*
 * Searches for lobbies in the background and lets the player join one from a list or by a typed
 * code or address. RunSearches comes first in a frame and moves finished results into the two
 * lists; Draw then shows the list of the selected tab. Both ways of joining end in the launcher's
 * StartJoin, and both are blocked while a join is running. The times of the last results start out
 * negative, which the empty-list text reads as "no result yet".
 */
#include "launcher/pages/join_page.h"

#include <imgui.h>

#include "launcher/launcher.h"
#include "launcher/online/search_rhythm.h"
#include "launcher/pages/host_page.h"
#include "launcher/pages/text_field.h"
#include "launcher/pages/theme.h"
#include "netplay/lobby/join_target.h"
#include "netplay/lobby/search_lan.h"
#include "reach/dht/find_public_lobbies.h"

namespace launcher {

// Used only when the selected list is empty. For public games an error comes before the other two
// texts, so a failed search isn't reported as "no games".
std::string JoinPage::EmptyListText() const {
  if (selected_list_ == 1) {
    return last_network_result_ < 0 ? "Looking for games..."
                                    : "No games found on your network yet. Still looking...";
  }
  if (!public_error_.empty()) return "Couldn't search for public games: " + public_error_ + ".";
  return last_public_result_ < 0 ? "Searching for public games (this takes a few seconds)..."
                                 : "No public games right now. Host one and list it for everyone!";
}

void JoinPage::DrawGameList(Launcher& app) {
  const float s = app.dpi_scale;
  const std::vector<netplay::LobbyInfo>& list = selected_list_ == 1 ? network_list_ : public_list_;
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4{1, 1, 1, 0.7f});
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 8 * s);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {12 * s, 8 * s});
  ImGui::BeginChild("found", {0, 170 * s}, false,
                    ImGuiWindowFlags_NavFlattened | ImGuiWindowFlags_AlwaysUseWindowPadding);
  if (list.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, kMutedText);
    ImGui::TextWrapped("%s", EmptyListText().c_str());
    ImGui::PopStyleColor();
  }
  // The buttons form a column 90 scaled units wide at the right edge; the text of each row wraps
  // before it.
  const float button_x = ImGui::GetWindowContentRegionMax().x - 90 * s;
  for (size_t i = 0; i < list.size(); ++i) {
    const netplay::LobbyInfo& info = list[i];
    // A row is its lobby, wherever the refreshed list puts it: a click started on one game
    // never lands on another that moved into its place.
    ImGui::PushID(static_cast<int>(info.instance_id));
    // The second ID keeps rows apart when their instance ids are equal as an int, such as one
    // lobby found at two addresses.
    ImGui::PushID((info.address + ":" + std::to_string(info.port)).c_str());
    const float top = ImGui::GetCursorPosY();
    ImGui::PushTextWrapPos(button_x - ImGui::GetStyle().ItemSpacing.x);
    ImGui::PushFont(app.Font(true, 17));
    ImGui::TextUnformatted(netplay::LobbyRowTitle(info).c_str());
    ImGui::PopFont();
    ImGui::TextColored(kMutedText, "%s", netplay::LobbyRowSubtitle(info).c_str());
    ImGui::PopTextWrapPos();
    const float bottom = ImGui::GetCursorPosY();
    // Goes back up to set the button beside the title, after noting in bottom where the text
    // ended.
    ImGui::SetCursorPos({button_x, top + 6 * s});
    // A lobby with four players is full, so its button is disabled.
    ImGui::BeginDisabled(app.online.join.Running() || info.players >= 4);
    // Taking the request also clears it, so the row number is tested first and only the first row
    // asks. SetKeyboardFocusHere applies to the next item and must come before the button.
    if (i == 0 && app.TakeFocusRequest()) ImGui::SetKeyboardFocusHere();
    if (ImGui::Button("Join", {90 * s, 0})) app.StartJoin(info.address, info.port);
    if (i == 0) ImGui::SetItemDefaultFocus();
    ImGui::EndDisabled();
    // The next row starts below the text or the button, whichever reaches lower, so a subtitle of
    // several lines isn't drawn over.
    ImGui::SetCursorPosY(std::max(bottom, ImGui::GetCursorPosY()));
    ImGui::PopID();
    ImGui::PopID();
  }
  ImGui::EndChild();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
}

void JoinPage::Draw(Launcher& app) {
  const float s = app.dpi_scale;
  app.PageHeading(
      "Join a game",
      "Pick a public game or one on your network, or enter the code or address a friend "
      "sent you.");
  // BeginTabItem is true only for the tab being shown, so selected_list_ is settled before
  // DrawGameList reads it and the list matches its tab in the same frame.
  if (ImGui::BeginTabBar("lists")) {
    if (ImGui::BeginTabItem("Public games")) {
      selected_list_ = 0;
      ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("On your network")) {
      selected_list_ = 1;
      ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
  }
  DrawGameList(app);

  app.SectionHeading("Join with a code or address");
  const float column = ImGui::GetContentRegionAvail().x;
  // With this flag the field returns true when Enter is pressed, not at each edit.
  const bool entered =
      TextField("##address", "e.g. 6B01R-GETQ0 or 192.168.1.20", &app.settings.join_address, 0,
                column - 100 * s, ImGuiInputTextFlags_EnterReturnsTrue);
  if (ImGui::IsItemDeactivatedAfterEdit()) app.SaveSettings();
  // Parsed again every frame, so the button and the red text below follow what the setting holds
  // now.
  const std::optional<netplay::JoinTarget> target =
      netplay::ParseJoinTarget(app.settings.join_address);
  ImGui::SameLine();
  ImGui::BeginDisabled(!target || app.online.join.Running());
  const bool pressed = ImGui::Button("Join##code", {-1, 0});
  ImGui::EndDisabled();
  // Enter in the field doesn't pass through the disabled button, so the same conditions are tested
  // again here. The test of target also guards the dereference below.
  if ((pressed || entered) && target && !app.online.join.Running()) {
    app.StartJoin(target->host, target->port);
  }
  // An empty field isn't an error, so it gets no red text.
  if (!target && !app.settings.join_address.empty()) {
    ImGui::TextColored(kRedText, "That isn't a join code or an address.");
  }

  app.SectionHeading("Your name");
  PlayerNameField(app);
  if (app.online.join.Running()) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextColored(kMutedText, "Connecting...");
    ImGui::SameLine();
    if (ImGui::Button("Cancel##join")) app.CancelJoin();
  }
}

void JoinPage::RunSearches(Launcher& app) {
  const double now = ImGui::GetTime();
  RunSearch(
      public_search_, now, &last_public_result_, 30.0,
      [this](std::pair<std::vector<netplay::LobbyInfo>, std::string> found) {
        // List and error are replaced together, so an old error goes away with the next result.
        public_list_ = std::move(found.first);
        public_error_ = std::move(found.second);
      },
      [] {
        // The search captures nothing from the page: it fills its own pair, with the error text
        // written to the second half, and the callback above moves that into the members.
        std::pair<std::vector<netplay::LobbyInfo>, std::string> result;
        result.first = reach::FindPublicLobbies(result.second);
        return result;
      });
  // The local network is searched again after 3 s, against 30 s for public games.
  RunSearch(
      network_search_, now, &last_network_result_, 3.0,
      [this](std::vector<netplay::LobbyInfo> found) { network_list_ = std::move(found); },
      [] { return netplay::SearchLan(700); });
  // The next searches start at their time even when nothing else draws a frame.
  if (!public_search_.Running()) app.DrawAgainIn(last_public_result_ + 30.01 - now);
  // The extra 0.01 s puts the frame just past the interval: with a result at 100 and now at 101,
  // it is asked for in 2.01 s, at 103.01. While a search runs, its last result time is old, so no
  // frame is requested from it.
  if (!network_search_.Running()) app.DrawAgainIn(last_network_result_ + 3.01 - now);
}

}  // namespace launcher
