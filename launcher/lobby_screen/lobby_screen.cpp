/*
 * Draws the whole lobby screen anew each frame from the host's or the client's current state and
 * chat. Seats go on the left, the invitation or the controls on the right, the chat below them and
 * the buttons at the bottom; clicks act directly on app.online. A non-null app.online.host selects
 * the host's view; otherwise app.online.client must be set, as it is used without a check. Between
 * frames only the typed chat line, the chat's line count and the last drawn frame are kept.
 */
#include "launcher/lobby_screen/lobby_screen.h"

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

void DrawSeatBadge(Launcher& app, int seat, bool seated) {
  const float s = app.dpi_scale;
  const ImVec2 size{38 * s, ImGui::GetFrameHeight()};
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Reserves the badge's place in the layout. The draw list calls below paint over it and don't
  // move the cursor, which is why the position is read first.
  ImGui::Dummy(size);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(
      at, {at.x + size.x, at.y + size.y},
      ImGui::ColorConvertFloat4ToU32(ToImGui(seated ? SeatColour(seat) : kOpenSeatColour)), 6 * s);
  // Seat 0 reads "P1" and seat 3 "P4"; the single digit holds for seats 0 to 8.
  const char label[3] = {'P', static_cast<char>('1' + seat), '\0'};
  ImFont* font = app.Font(true, 15);
  // Font returns null when no font is loaded. Measuring then uses the current font, as AddText
  // does for a null font, so the label stays centred.
  const float font_size = font ? font->FontSize : ImGui::GetFontSize();
  const ImVec2 text =
      font ? font->CalcTextSizeA(font_size, 1e6f, 0, label) : ImGui::CalcTextSize(label);
  draw->AddText(font, font_size, {at.x + (size.x - text.x) * 0.5f, at.y + (size.y - text.y) * 0.5f},
                IM_COL32_WHITE, label);
}

void DrawSeats(Launcher& app, const netplay::LobbyState& state, int own_seat) {
  const float s = app.dpi_scale;
  app.SectionHeading("Players");
  for (int seat = 0; seat < netplay::kLobbySeats; ++seat) {
    // Every row's button is labelled "Remove"; the seat number in the ID stack keeps ImGui from
    // mixing them up.
    ImGui::PushID(seat);
    DrawSeatBadge(app, seat, state.seated[seat]);
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    if (!state.seated[seat]) {
      ImGui::TextColored(kMutedText, "Open seat");
    } else {
      ImGui::PushFont(app.Font(true, 17));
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
      // Only the host gets the button, and not for seat 0, which is the host's own.
      if (app.online.host && seat > 0) {
        ImGui::SameLine(220 * s);  // from the group's left edge
        if (ImGui::Button("Remove")) app.online.host->Kick(seat);
      }
    }
    ImGui::PopID();
  }
}

void DrawInvitation(Launcher& app, const netplay::LobbyState& state) {
  InvitationInputs in;
  in.port = static_cast<uint16_t>(app.settings.net_port);
  in.lobby_name = state.name;
  in.router_job_running = app.online.router_job.Running();
  in.router_result = app.online.router_result;
  // Without an announcer the optional stays empty, and InviteFriends then gives no listing line.
  if (app.online.announcer) in.announcer = app.online.announcer->GetStatus();
  in.local_addresses = app.online.local_addresses;
  if (!app.online.ipv6_addresses.empty()) in.ipv6_address = app.online.ipv6_addresses.front();
  const Invitation invitation = InviteFriends(in);

  app.SectionHeading("Invite friends");
  if (!invitation.join_code.empty()) {
    ImGui::PushFont(app.Font(true, 27));
    ImGui::TextUnformatted(invitation.join_code.c_str());
    ImGui::PopFont();
    ImGui::SameLine();
    // ImGui doesn't show what follows "##" but makes it part of the ID, which tells the two "Copy"
    // buttons apart.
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
    app.Gap(4);
    ImGui::PushStyleColor(ImGuiCol_Text, kMutedText);
    TextWrappedAtSpaces(invitation.network_line);
    ImGui::PopStyleColor();
  }
}

}  // namespace

void LobbyScreen::DrawChat(Launcher& app, const std::vector<netplay::ChatLine>& chat,
                           bool waiting_hint) {
  const float s = app.dpi_scale;
  const ImGuiStyle& style = ImGui::GetStyle();
  app.SectionHeading("Chat");
  const float bottom = ColumnBottom(s);
  // The chat box takes what is left of the column after 64 scaled pixels for the buttons and one
  // row for the input. With scale 1, bottom 700, cursor 300, frame height 30 and spacing 8 that is
  // 700 - 300 - 64 - 38 = 298.
  float height =
      bottom - ImGui::GetCursorPosY() - 64 * s - (ImGui::GetFrameHeight() + style.ItemSpacing.y);
  if (waiting_hint) height -= ImGui::GetTextLineHeightWithSpacing();
  // On a short window the chat keeps a usable height, and what follows it moves down past the
  // column's bottom.
  height = std::max(height, 70 * s);

  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4{1, 1, 1, 1});
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 8 * s);
  // The child window reads its padding and rounding when it begins, so both are pushed before
  // BeginChild and popped together after EndChild. The item spacing pushed inside is popped
  // inside.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {10 * s, 8 * s});
  ImGui::BeginChild("chat", {0, height}, false, ImGuiWindowFlags_AlwaysUseWindowPadding);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {6 * s, 3 * s});
  for (const netplay::ChatLine& line : chat) {
    // A negative slot marks a line that belongs to no seat: it is drawn muted, without a name.
    if (line.slot < 0) {
      ImGui::PushStyleColor(ImGuiCol_Text, kMutedText);
      ImGui::TextWrapped("%s", line.text.c_str());
      ImGui::PopStyleColor();
      continue;
    }
    ImGui::PushFont(app.Font(true, 17));
    ImGui::TextColored(ToImGui(SeatColour(line.slot)), "%s:", line.name.c_str());
    ImGui::PopFont();
    ImGui::SameLine();
    ImGui::TextWrapped("%s", line.text.c_str());
  }
  // Scrolls only when the number of lines has changed, so a player reading further up isn't pulled
  // down every frame. The count restarts at 0 when the screen appears, which brings a chat that
  // already has lines to its end.
  if (chat.size() != chat_lines_seen_) {
    ImGui::SetScrollHereY(1.0f);
    chat_lines_seen_ = chat.size();
  }
  ImGui::PopStyleVar();
  ImGui::EndChild();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();

  const bool entered =
      TextField("##say", "Say something...", &chat_input_, 200,
                ImGui::GetContentRegionAvail().x - 90 * s, ImGuiInputTextFlags_EnterReturnsTrue);
  // Enter ends the editing; this gives the focus back to the previous widget, so it must directly
  // follow the text field.
  if (entered) ImGui::SetKeyboardFocusHere(-1);
  ImGui::SameLine();
  const bool send = ImGui::Button("Send", {-1, 0});
  // Enter or Send on an empty line sends nothing.
  if ((entered || send) && !chat_input_.empty()) {
    if (app.online.host) {
      app.online.host->Say(chat_input_);
    } else {
      app.online.client->Say(chat_input_);
    }
    chat_input_.clear();
  }
}

void LobbyScreen::Draw(Launcher& app) {
  const int frame = ImGui::GetFrameCount();
  // A gap in the frame numbers means the screen was away: drawn in frames 41 and 42 it keeps the
  // typed text, drawn in 41 and then 50 it starts afresh.
  if (drawn_frame_ != frame - 1) {
    chat_input_.clear();
    chat_lines_seen_ = 0;
  }
  drawn_frame_ = frame;
  // Returns before host or client is touched. drawn_frame_ is already updated, so a chat line
  // being typed survives this view.
  if (app.online.starting.Running()) {
    app.PageHeading("Starting the game...", "Your friends are on their way.");
    return;
  }
  const float s = app.dpi_scale;
  const bool host_view = app.online.host != nullptr;
  // Read once into locals, so the title, seats and buttons of one frame agree with each other.
  const netplay::LobbyState state =
      host_view ? app.online.host->GetState() : app.online.client->GetState();
  const std::vector<netplay::ChatLine> chat =
      host_view ? app.online.host->GetChat() : app.online.client->GetChat();
  const int own_seat = host_view ? 0 : app.online.client->Seat();
  const bool all_ready = EveryJoinerReady(state);

  app.PageHeading(LobbyTitle(state).c_str(), LobbySubtitle(state, host_view).c_str());
  const float left = ImGui::GetCursorPosX();
  const float top = ImGui::GetCursorPosY();
  // The group gives the seats their own left edge, from which the offset of "Remove" is measured.
  ImGui::BeginGroup();
  DrawSeats(app, state, own_seat);
  ImGui::EndGroup();
  const float seats_bottom = ImGui::GetCursorPosY();

  ImGui::SetCursorPos({left + 314 * s, top});
  ImGui::BeginGroup();
  if (host_view) {
    DrawInvitation(app, state);
  } else {
    app.SectionHeading("Controls");
    ImGui::PushStyleColor(ImGuiCol_Text, kMutedText);
    ImGui::TextWrapped("%s", kControlsText);
    ImGui::PopStyleColor();
  }
  ImGui::EndGroup();
  // The chat starts below the taller of the two columns.
  ImGui::SetCursorPos({left, std::max(seats_bottom, ImGui::GetCursorPosY())});

  // Settled before the chat is drawn, because DrawChat must leave room for the hint line under it.
  const bool waiting_hint = host_view && !all_ready;
  DrawChat(app, chat, waiting_hint);
  if (waiting_hint) ImGui::TextColored(kMutedText, "Waiting for everyone to be ready.");

  const ImVec2 after = ImGui::GetCursorPos();
  const float bottom = ColumnBottom(s);
  // Sits 46 scaled pixels above the column's bottom, or lower when the content already reaches
  // further. The cursor is put back afterwards, so this button doesn't shift the main one.
  ImGui::SetCursorPos({left, std::max(bottom - 46 * s, after.y)});
  const bool leave = ImGui::Button("Leave lobby", {150 * s, 42 * s});
  ImGui::SetCursorPos(after);
  if (host_view) {
    // Starting needs both ready joiners and complete game files; the hint above speaks only of the
    // joiners. The return leaves the session alone once the start is requested.
    if (app.ActionButton("Start game", all_ready && app.game_files().Complete())) {
      app.StartHostedGame();
      return;
    }
  } else if (app.ActionButton(app.online.ready ? "Not ready" : "Ready", true)) {
    // The local flag flips first and is then sent; the button's label follows it in the next
    // frame.
    app.online.ready = !app.online.ready;
    app.online.client->SetReady(app.online.ready);
  }
  // The click is acted on last, so that host and client stay in place for all the drawing above.
  if (leave) app.LeaveLobby();
}

}  // namespace launcher
