// The check of the game's data files and the panel that offers to get them.
#include <imgui.h>

#include "launcher/launcher.h"
#include "launcher/pages/install_panel.h"
#include "launcher/pages/theme.h"
#include "launcher/settings/folders.h"

namespace launcher {

void Launcher::CheckGameFiles() {
  // The names are fetched anew and replace the old list, so files that have since appeared drop
  // out of the panel on the next draw.
  missing_game_files = MissingGameFiles(GameDataFolder(settings, folder));
  last_game_files_check = ImGui::GetTime();
}

void Launcher::DrawGameFilesButtons() {
  if (ImGui::Button("Install from disc image...")) StartInstallFromDiscImage(*this);
  ImGui::SameLine();
  if (ImGui::Button("Choose folder...")) ChooseGameFolder(*this);
}

void Launcher::GameFilesPanel() {
  if (missing_game_files.empty()) return;
  const float s = dpi_scale;
  const ImVec2 padding{14 * s, 12 * s};
  const float right = ImGui::GetContentRegionMax().x;
  // The background goes behind content of whatever height, drawn once that height is known.
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // Content goes into channel 1 first and the fill into channel 0 later; the merge puts channel 0
  // underneath. Split and merge must pair up, so the early return stands before the split.
  draw->ChannelsSplit(2);
  draw->ChannelsSetCurrent(1);
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const float left = ImGui::GetCursorPosX();
  ImGui::SetCursorPos({left + padding.x, ImGui::GetCursorPosY() + padding.y});
  ImGui::BeginGroup();
  ImGui::PushTextWrapPos(right - padding.x);
  ImGui::PushFont(Font(true, 16));
  ImGui::TextColored(kRedText, "Game files not found");
  ImGui::PopFont();
  // Progress takes the buttons' place, so this panel can't start a second installation while one
  // runs.
  if (InstallerRunning(*this)) {
    DrawInstallerProgress(*this);
  } else {
    ImGui::TextWrapped(
        "Install the game from your own Quintora (Xbox 360) disc image (.iso), or choose a folder "
        "that already has its files (default.xex and the .big files).");
    DrawGameFilesButtons();
  }
  ImGui::PopTextWrapPos();
  ImGui::EndGroup();
  // After EndGroup the whole group counts as the last item, so its lower edge is that of the text
  // or the buttons, whichever reached furthest down.
  const float bottom = ImGui::GetItemRectMax().y + padding.y;
  draw->ChannelsSetCurrent(0);
  const ImVec2 window = ImGui::GetWindowPos();
  // top is already a screen position, but right is relative to the window, so the window's x is
  // added to it.
  draw->AddRectFilled(top, {window.x + right, bottom}, ImColor(0.99f, 0.92f, 0.91f, 1.0f), 8 * s);
  draw->ChannelsMerge();
  // The group ends above the lower padding. Moving the cursor there and placing an empty item
  // makes the layout count that padding too.
  ImGui::SetCursorScreenPos({top.x, bottom});
  ImGui::Dummy({0, 0});
  Gap(4);
}

}  // namespace launcher
