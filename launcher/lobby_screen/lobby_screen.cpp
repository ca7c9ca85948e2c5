// The lobby screen, drawn in place of the Host and Join pages while the player is in a lobby.
#include <imgui.h>

#include <algorithm>

#include "launcher/launcher.h"
#include "launcher/lobby_screen/lobby_view.h"
#include "launcher/pages/column.h"
#include "launcher/pages/text_field.h"
#include "launcher/pages/theme.h"
#include "launcher/pages/wrap_at_spaces.h"

namespace launcher {
namespace {

ImVec4 ToImGui(Colour c) { return {c.r, c.g, c.b, c.a}; }

constexpr char kControlsText[] =
    "A controller works as on the console. On the keyboard: arrow keys move, Enter or Z = A, "
    "Backspace or X = B, C = X, V = Y, Q / E = bumpers, Space = Start, Esc = Back.";

}  // namespace

void Launcher::DrawSeatBadge(int seat, bool seated) {
  const float s = dpi_scale;
  const ImVec2 size{38 * s, ImGui::GetFrameHeight()};
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(size);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(
      at, {at.x + size.x, at.y + size.y},
      ImGui::ColorConvertFloat4ToU32(ToImGui(seated ? SeatColour(seat) : kOpenSeatColour)), 6 * s);
  const char label[3] = {'P', static_cast<char>('1' + seat), '\0'};
  ImFont* font = Font(true, 15);
  const float font_size = font ? font->FontSize : ImGui::GetFontSize();
  const ImVec2 text =
      font ? font->CalcTextSizeA(font_size, 1e6f, 0, label) : ImGui::CalcTextSize(label);
  draw->AddText(font, font_size, {at.x + (size.x - text.x) * 0.5f, at.y + (size.y - text.y) * 0.5f},
                IM_COL32_WHITE, label);
}

void Launcher::DrawSeats(const netplay::LobbyState& state, int own_seat) {
  const float s = dpi_scale;
  SectionHeading("Players");
  for (int seat = 0; seat < netplay::kLobbySeats; ++seat) {
    ImGui::PushID(seat);
    DrawSeatBadge(seat, state.seated[seat]);
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    if (!state.seated[seat]) {
      ImGui::TextColored(kMutedText, "Open seat");
    } else {
      ImGui::PushFont(Font(true, 17));
      ImGui::Text("%s%s", state.player_names[seat].c_str(), seat == own_seat ? " (you)" : "");
      ImGui::PopFont();
      ImGui::SameLine();
      if (seat == 0) {
        ImGui::TextColored(kMutedText, "Host");
      } else if (state.ready[seat]) {
        ImGui::TextColored(kGreenText, "Ready");
      } else {
        ImGui::TextColored(kMutedText, "Not ready");
      }
      if (online.host && seat > 0) {
        ImGui::SameLine(220 * s);  // from the group's left edge
        if (ImGui::Button("Remove")) online.host->Kick(seat);
      }
    }
    ImGui::PopID();
  }
}

void Launcher::DrawInvitation(const netplay::LobbyState& state) {
  InvitationInputs in;
  in.port = static_cast<uint16_t>(settings.net_port);
  in.lobby_name = state.name;
  in.router_job_running = online.router_job.Running();
  in.router_result = online.router_result;
  if (online.announcer) in.announcer = online.announcer->GetStatus();
  in.local_addresses = online.local_addresses;
  if (!online.ipv6_addresses.empty()) in.ipv6_address = online.ipv6_addresses.front();
  const Invitation invitation = InviteFriends(in);

  SectionHeading("Invite friends");
  if (!invitation.join_code.empty()) {
    ImGui::PushFont(Font(true, 27));
    ImGui::TextUnformatted(invitation.join_code.c_str());
    ImGui::PopFont();
    ImGui::SameLine();
    if (ImGui::Button("Copy##code")) ImGui::SetClipboardText(invitation.join_code.c_str());
  }
  TextWrappedAtSpaces(invitation.router_line);
  if (!invitation.method_line.empty()) {
    ImGui::TextColored(kMutedText, "%s", invitation.method_line.c_str());
  }
  if (!invitation.ipv6_line.empty()) {
    // The button first: after wrapped text it would fall outside the column.
    if (ImGui::Button("Copy##ipv6")) ImGui::SetClipboardText(invitation.ipv6_target.c_str());
    ImGui::SameLine();
    TextWrappedAtSpaces(invitation.ipv6_line);
  }
  if (!invitation.listing_line.empty()) TextWrappedAtSpaces(invitation.listing_line);
  if (!invitation.network_line.empty()) {
    Gap(4);
    ImGui::PushStyleColor(ImGuiCol_Text, kMutedText);
    TextWrappedAtSpaces(invitation.network_line);
    ImGui::PopStyleColor();
  }
}

void Launcher::DrawChat(const std::vector<netplay::ChatLine>& chat, bool waiting_hint) {
  const float s = dpi_scale;
  const ImGuiStyle& style = ImGui::GetStyle();
  SectionHeading("Chat");
  const float bottom = ColumnBottom(s);
  float height =
      bottom - ImGui::GetCursorPosY() - 64 * s - (ImGui::GetFrameHeight() + style.ItemSpacing.y);
  if (waiting_hint) height -= ImGui::GetTextLineHeightWithSpacing();
  height = std::max(height, 70 * s);

  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4{1, 1, 1, 1});
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 8 * s);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {10 * s, 8 * s});
  ImGui::BeginChild("chat", {0, height}, false, ImGuiWindowFlags_AlwaysUseWindowPadding);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {6 * s, 3 * s});
  for (const netplay::ChatLine& line : chat) {
    if (line.slot < 0) {
      ImGui::PushStyleColor(ImGuiCol_Text, kMutedText);
      ImGui::TextWrapped("%s", line.text.c_str());
      ImGui::PopStyleColor();
      continue;
    }
    ImGui::PushFont(Font(true, 17));
    ImGui::TextColored(ToImGui(SeatColour(line.slot)), "%s:", line.name.c_str());
    ImGui::PopFont();
    ImGui::SameLine();
    ImGui::TextWrapped("%s", line.text.c_str());
  }
  if (chat.size() != online.chat_lines_seen) {
    ImGui::SetScrollHereY(1.0f);
    online.chat_lines_seen = chat.size();
  }
  ImGui::PopStyleVar();
  ImGui::EndChild();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();

  const bool entered =
      TextField("##say", "Say something...", &online.chat_input, 200,
                ImGui::GetContentRegionAvail().x - 90 * s, ImGuiInputTextFlags_EnterReturnsTrue);
  if (entered) ImGui::SetKeyboardFocusHere(-1);
  ImGui::SameLine();
  const bool send = ImGui::Button("Send", {-1, 0});
  if ((entered || send) && !online.chat_input.empty()) {
    if (online.host) {
      online.host->Say(online.chat_input);
    } else {
      online.client->Say(online.chat_input);
    }
    online.chat_input.clear();
  }
}

void Launcher::DrawLobbyScreen() {
  if (online.starting.Running()) {
    PageHeading("Starting the game...", "Your friends are on their way.");
    return;
  }
  const float s = dpi_scale;
  const bool host_view = online.host != nullptr;
  const netplay::LobbyState state = host_view ? online.host->GetState() : online.client->GetState();
  const std::vector<netplay::ChatLine> chat =
      host_view ? online.host->GetChat() : online.client->GetChat();
  const int own_seat = host_view ? 0 : online.client->Seat();
  const bool all_ready = EveryJoinerReady(state);

  PageHeading(LobbyTitle(state).c_str(), LobbySubtitle(state, host_view).c_str());
  const float left = ImGui::GetCursorPosX();
  const float top = ImGui::GetCursorPosY();
  ImGui::BeginGroup();
  DrawSeats(state, own_seat);
  ImGui::EndGroup();
  const float seats_bottom = ImGui::GetCursorPosY();

  ImGui::SetCursorPos({left + 314 * s, top});
  ImGui::BeginGroup();
  if (host_view) {
    DrawInvitation(state);
  } else {
    SectionHeading("Controls");
    ImGui::PushStyleColor(ImGuiCol_Text, kMutedText);
    ImGui::TextWrapped("%s", kControlsText);
    ImGui::PopStyleColor();
  }
  ImGui::EndGroup();
  ImGui::SetCursorPos({left, std::max(seats_bottom, ImGui::GetCursorPosY())});

  const bool waiting_hint = host_view && !all_ready;
  DrawChat(chat, waiting_hint);
  if (waiting_hint) ImGui::TextColored(kMutedText, "Waiting for everyone to be ready.");

  const ImVec2 after = ImGui::GetCursorPos();
  const float bottom = ColumnBottom(s);
  ImGui::SetCursorPos({left, std::max(bottom - 46 * s, after.y)});
  const bool leave = ImGui::Button("Leave lobby", {150 * s, 42 * s});
  ImGui::SetCursorPos(after);
  if (host_view) {
    if (ActionButton("Start game", all_ready && missing_game_files.empty())) {
      StartHostedGame();
      return;
    }
  } else if (ActionButton(online.ready ? "Not ready" : "Ready", true)) {
    online.ready = !online.ready;
    online.client->SetReady(online.ready);
  }
  if (leave) LeaveLobby();
}

}  // namespace launcher
