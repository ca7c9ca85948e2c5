// The check of the game's data files and the panel that offers to get them.
#include "launcher/pages/game_files.h"

#include <imgui.h>

#include "launcher/launcher.h"
#include "launcher/pages/install_panel.h"
#include "launcher/pages/theme.h"
#include "launcher/settings/folders.h"
#include "platform/files.h"

namespace launcher {

// Names keep the order of kRequiredGameFiles, which lets Changed compare two results directly. An
// empty result means none is missing.
std::vector<std::string> MissingGameFiles(const std::string& game_folder) {
  std::vector<std::string> missing;
  for (const char* name : kRequiredGameFiles) {
    if (!platform::FileExists(JoinPath(game_folder, name))) missing.push_back(name);
  }
  return missing;
}

void GameFiles::Check(const std::string& data_folder, double now) {
  missing_ = MissingGameFiles(data_folder);
  checked_at_ = now;
}

void GameFiles::CheckWhenDue(const std::string& data_folder, double now) {
  // A check at 10.0 s makes the next one due just after 12.0 s. Direct calls to Check move the
  // stamp too, so now must come from the same clock.
  if (now - checked_at_ > 2.0) Check(data_folder, now);
}

// Looks at the disk afresh but stores nothing, so a difference keeps being reported until the next
// Check.
bool GameFiles::Changed(const std::string& data_folder) const {
  return MissingGameFiles(data_folder) != missing_;
}

void DrawGameFilesButtons(Launcher& app) {
  if (ImGui::Button("Install from disc image...")) app.installer().StartFromDiscImage(app);
  ImGui::SameLine();
  if (ImGui::Button("Choose folder...")) app.installer().ChooseGameFolder(app);
}

void DrawGameFilesPanel(Launcher& app) {
  if (app.game_files().Complete()) return;
  const float s = app.dpi_scale;
  const ImVec2 padding{14 * s, 12 * s};
  const float right = ImGui::GetContentRegionMax().x;
  // The background goes behind content of whatever height, drawn once that height is known.
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // Channel 1 takes the content and channel 0 the background; merging puts 0 underneath although
  // it is drawn later.
  draw->ChannelsSplit(2);
  draw->ChannelsSetCurrent(1);
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const float left = ImGui::GetCursorPosX();
  ImGui::SetCursorPos({left + padding.x, ImGui::GetCursorPosY() + padding.y});
  ImGui::BeginGroup();
  ImGui::PushTextWrapPos(right - padding.x);
  ImGui::PushFont(app.Font(true, 16));
  ImGui::TextColored(kRedText, "Game files not found");
  ImGui::PopFont();
  // A running install shows its progress in place of the buttons, so the panel offers no second
  // start meanwhile.
  if (app.installer().Running()) {
    app.installer().DrawProgress(s);
  } else {
    ImGui::TextWrapped(
        "Install the game from your own Quintora (Xbox 360) disc image (.iso), or choose a folder "
        "that already has its files (default.xex and the .big files).");
    DrawGameFilesButtons(app);
  }
  ImGui::PopTextWrapPos();
  ImGui::EndGroup();
  // The group's rectangle is known once EndGroup has made it the last item.
  const float bottom = ImGui::GetItemRectMax().y + padding.y;
  draw->ChannelsSetCurrent(0);
  const ImVec2 window = ImGui::GetWindowPos();
  draw->AddRectFilled(top, {window.x + right, bottom}, ImColor(0.99f, 0.92f, 0.91f, 1.0f), 8 * s);
  draw->ChannelsMerge();
  ImGui::SetCursorScreenPos({top.x, bottom});
  // An empty item makes ImGui count the moved cursor, and so the bottom padding, in the content's
  // size.
  ImGui::Dummy({0, 0});
  app.Gap(4);
}

}  // namespace launcher
