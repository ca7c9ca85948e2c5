/*
 * Draws the settings widgets each frame straight from the launcher's state and calls SaveSettings
 * in the same frame as an edit, so there is no separate apply step. The game files part follows
 * the installer: its progress while it runs, the folder buttons otherwise. Failure to open the
 * logs is reported through the launcher's notice.
 */
#include "launcher/pages/settings_page.h"

#include <imgui.h>

#include "launcher/launcher.h"
#include "launcher/pages/theme.h"
#include "launcher/settings/folders.h"
#include "platform/files.h"
#include "platform/open_folder.h"

namespace launcher {

void DrawSettingsPage(Launcher& app) {
  app.PageHeading("Settings",
                  "Saved as you change them. They take effect the next time the game starts.");
  app.SectionHeading("Display");
  if (ImGui::Checkbox("Fullscreen", &app.settings.fullscreen)) app.SaveSettings();
  if (ImGui::Checkbox("Vertical sync", &app.settings.vsync)) app.SaveSettings();
  const char* resolutions[] = {"Native (1280 x 720)", "2x (2560 x 1440)", "3x (3840 x 2160)"};
  // The combo counts from 0 and the setting from 1: picking "3x" gives index 2 and stores 3. The
  // list must keep the order of the scales and stay within the 1 to 3 that LoadSettings allows.
  int choice = app.settings.resolution_scale - 1;
  ImGui::SetNextItemWidth(260 * app.dpi_scale);
  if (ImGui::Combo("Rendering resolution", &choice, resolutions, IM_ARRAYSIZE(resolutions))) {
    app.settings.resolution_scale = choice + 1;
    app.SaveSettings();
  }
  app.Gap(10);

  app.SectionHeading("Game files");
  // The path goes in as an argument, not as the format, so a percent sign in a folder name is
  // shown as it is.
  ImGui::TextWrapped("%s", GameDataFolder(app.settings, app.folder).c_str());
  if (app.game_files().Complete()) {
    ImGui::TextColored(kGreenText, "All game files found.");
  } else {
    ImGui::TextColored(kRedText, "Some game files are missing.");
    std::string names;
    for (const std::string& name : app.game_files().Missing())
      names += (names.empty() ? "" : ", ") + name;
    ImGui::TextColored(kMutedText, "Missing: %s", names.c_str());
  }
  // The folder buttons are not drawn during an installation, so this page cannot change the folder
  // meanwhile.
  if (app.installer().Running()) {
    app.installer().DrawProgress(app.dpi_scale);
  } else {
    DrawGameFilesButtons(app);
    // An empty game_folder already means the default folder, so the button shows only when there
    // is something to reset.
    if (!app.settings.game_folder.empty()) {
      const char* label = "Use the game folder next to the launcher";
      ImGui::SameLine();
      // With a wide font the three buttons do not fit one row: the third then starts a new one.
      const float width = ImGui::CalcTextSize(label).x + ImGui::GetStyle().FramePadding.x * 2;
      // SameLine has put the cursor to the right of the previous button; if this button's right
      // edge would pass the content region, NewLine moves it back to the start of a row.
      if (ImGui::GetCursorPosX() + width > ImGui::GetContentRegionMax().x) ImGui::NewLine();
      if (ImGui::Button(label)) {
        app.settings.game_folder.clear();
        app.game_files().Recheck();
        app.SaveSettings();
      }
    }
  }
  app.Gap(10);

  app.SectionHeading("Troubleshooting");
  const std::string logs = JoinPath(app.folder, "logs");
  // A disabled button does not report a press, so OpenFolder is not called without a logs folder.
  // EndDisabled has to run on every path.
  ImGui::BeginDisabled(!platform::DirectoryExists(logs));
  if (ImGui::Button("Open logs folder") && !platform::OpenFolder(logs)) {
    app.notice.Set(
        "Couldn't open the logs folder: the desktop has no way to show it. It is " + logs + ".",
        true);
  }
  ImGui::EndDisabled();
}

}  // namespace launcher
