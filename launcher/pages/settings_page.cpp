#include <imgui.h>

#include "launcher/launcher.h"
#include "launcher/pages/install_panel.h"
#include "launcher/pages/theme.h"
#include "launcher/settings/folders.h"
#include "platform/files.h"
#include "platform/open_folder.h"

namespace launcher {

void Launcher::DrawSettingsPage() {
  PageHeading("Settings",
              "Saved as you change them. They take effect the next time the game starts.");
  SectionHeading("Display");
  if (ImGui::Checkbox("Fullscreen", &settings.fullscreen)) SaveSettings();
  if (ImGui::Checkbox("Vertical sync", &settings.vsync)) SaveSettings();
  const char* resolutions[] = {"Native (1280 x 720)", "2x (2560 x 1440)", "3x (3840 x 2160)"};
  int choice = settings.resolution_scale - 1;
  ImGui::SetNextItemWidth(260 * dpi_scale);
  if (ImGui::Combo("Rendering resolution", &choice, resolutions, IM_ARRAYSIZE(resolutions))) {
    settings.resolution_scale = choice + 1;
    SaveSettings();
  }
  Gap(10);

  SectionHeading("Game files");
  ImGui::TextWrapped("%s", GameDataFolder(settings, folder).c_str());
  if (missing_game_files.empty()) {
    ImGui::TextColored(kGreenText, "All game files found.");
  } else {
    ImGui::TextColored(kRedText, "Some game files are missing.");
    std::string names;
    for (const std::string& name : missing_game_files) names += (names.empty() ? "" : ", ") + name;
    ImGui::TextColored(kMutedText, "Missing: %s", names.c_str());
  }
  if (InstallerRunning(*this)) {
    DrawInstallerProgress(*this);
  } else {
    DrawGameFilesButtons();
    if (!settings.game_folder.empty()) {
      const char* label = "Use the game folder next to the launcher";
      ImGui::SameLine();
      // With a wide font the three buttons do not fit one row: the third then starts a new one.
      const float width = ImGui::CalcTextSize(label).x + ImGui::GetStyle().FramePadding.x * 2;
      if (ImGui::GetCursorPosX() + width > ImGui::GetContentRegionMax().x) ImGui::NewLine();
      if (ImGui::Button(label)) {
        settings.game_folder.clear();
        RecheckGameFiles();
        SaveSettings();
      }
    }
  }
  Gap(10);

  SectionHeading("Troubleshooting");
  const std::string logs = JoinPath(folder, "logs");
  ImGui::BeginDisabled(!platform::DirectoryExists(logs));
  if (ImGui::Button("Open logs folder") && !platform::OpenFolder(logs)) {
    notice.Set(
        "Couldn't open the logs folder: the desktop has no way to show it. It is " + logs + ".",
        true);
  }
  ImGui::EndDisabled();
}

}  // namespace launcher
