/*
 * Runs an installation through launcher.install_progress, whose being non-null is what counts as
 * running. StartInstallFromDiscImage sets it, the progress view reads it, and
 * CollectInstallOutcome drops it once the work reports that it has finished. Cancelling only
 * raises a flag on that object.
 */
#include "launcher/install_panel.h"

#include <imgui.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "install/game_pickers.h"
#include "launcher/launcher.h"

namespace launcher {

bool InstallerRunning(const Launcher& launcher) { return launcher.install_progress != nullptr; }

void DrawInstallerProgress(Launcher& launcher) {
  // Dereferenced without a check, so call this only while InstallerRunning is true.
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

void StartInstallFromDiscImage(Launcher& launcher) {
  // A null result starts nothing and leaves install_progress as it was.
  if (auto progress =
          install::InstallFromDiscImage(JoinPath(launcher.folder, "game"), launcher.window)) {
    launcher.install_progress = std::move(progress);
  }
}

std::optional<std::string> ChooseGameFolder(Launcher& launcher) {
  return install::ChooseGameFolder(launcher.window);
}

void CollectInstallOutcome(Launcher& launcher) {
  // Does nothing until the work has finished, so it can be called again and again.
  if (!launcher.install_progress || !launcher.install_progress->finished) return;
  // The outcome has to be taken before the reset below lets go of the progress object.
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
  // 100 waits of 50 ms make the limit of 5 s; the loop ends early once finished is set. Either way
  // the progress object stays in place.
  for (int i = 0; i < 100 && !launcher.install_progress->finished; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace launcher
