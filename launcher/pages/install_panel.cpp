#include "launcher/pages/install_panel.h"

#include <imgui.h>

#include <cstdio>
#include <functional>

#include "install/game_pickers.h"
#include "install/install_game.h"
#include "launcher/launcher.h"
#include "platform/files.h"

namespace launcher {

bool InstallerRunning(const Launcher& launcher) { return launcher.install_progress != nullptr; }

void DrawInstallerProgress(Launcher& launcher) {
  install::InstallProgress& progress = *launcher.install_progress;
  ImGui::TextUnformatted(install::InstallLabel(progress).c_str());
  const float fraction = install::InstallFraction(progress);
  char percent[16];
  std::snprintf(percent, sizeof percent, "%.0f%%", 100.0 * fraction);
  ImGui::ProgressBar(fraction, {ImGui::GetContentRegionAvail().x - 110 * launcher.dpi_scale, 0},
                     percent);
  ImGui::SameLine();
  if (ImGui::Button("Cancel")) progress.cancel = true;
}

namespace {

// The system's answer, or the launcher's own chooser when the system has none; chosen runs
// with the path once there is one.
void Ask(Launcher& launcher, const platform::ChooserAnswer& answer, const char* title,
         std::vector<platform::FileFilter> filters,
         std::function<void(const std::string&)> chosen) {
  using Kind = platform::ChooserAnswer::Kind;
  if (answer.kind == Kind::kChosen) chosen(answer.path);
  if (answer.kind != Kind::kNoChooser) return;
  launcher.chooser.Open(title, std::move(filters), platform::HomeFolder(), std::move(chosen));
}

}  // namespace

void StartInstallFromDiscImage(Launcher& launcher) {
  Ask(launcher, install::ChooseDiscImage(launcher.window), install::kDiscImageTitle,
      install::DiscImageFilters(), [&launcher](const std::string& image) {
        launcher.install_progress = install::StartInstall(image, JoinPath(launcher.folder, "game"));
      });
}

void ChooseGameFolder(Launcher& launcher) {
  Ask(launcher, install::ChooseGameFolder(launcher.window), install::kGameFolderTitle, {},
      [&launcher](const std::string& folder) {
        launcher.settings.game_folder = folder;
        launcher.RecheckGameFiles();
        launcher.SaveSettings();
      });
}

void CollectInstallOutcome(Launcher& launcher) {
  if (!launcher.install_progress) return;
  if (!launcher.install_progress->finished) {
    launcher.DrawAgainIn(0.1);  // the progress bar moves
    return;
  }
  const install::InstallOutcome outcome = install::TakeInstallOutcome(*launcher.install_progress);
  launcher.install_progress.reset();
  if (!outcome.error) {
    // The files are now in the folder "game" next to the launcher.
    launcher.settings.game_folder.clear();
    launcher.SaveSettings();
  }
  launcher.notice.Set(outcome.text, outcome.error);
  launcher.RecheckGameFiles();
}

void StopInstaller(Launcher& launcher) {
  if (!launcher.install_progress) return;
  launcher.install_progress->cancel = true;
}

}  // namespace launcher
