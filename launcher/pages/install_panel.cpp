/*
 * Turns the answers to the two buttons into a running installation or a new game folder, then
 * follows the installation to its end. progress_ holds the state: Follow sets it, a non-null
 * pointer means running, and CollectOutcome clears it once the installer reports that it has
 * finished. Cancelling only sets a flag in the shared progress, so the panel keeps showing the
 * installation until it has really ended.
 */
#include "launcher/pages/install_panel.h"

#include <imgui.h>

#include <cstdio>
#include <functional>

#include "install/game_pickers.h"
#include "install/install_game.h"
#include "launcher/launcher.h"
#include "platform/files.h"

namespace launcher {

// Call only while Running() is true: progress_ is dereferenced without a check.
void InstallPanel::DrawProgress(float scale) {
  install::InstallProgress& progress = *progress_;
  ImGui::TextUnformatted(install::InstallLabel(progress).c_str());
  const float fraction = install::InstallFraction(progress);
  char percent[16];
  std::snprintf(percent, sizeof percent, "%.0f%%", 100.0 * fraction);
  // The bar leaves 110 scaled units at the right for the "Cancel" button. A fraction of 0.42 reads
  // "42%".
  ImGui::ProgressBar(fraction, {ImGui::GetContentRegionAvail().x - 110 * scale, 0}, percent);
  ImGui::SameLine();
  if (ImGui::Button("Cancel")) progress.cancel = true;
}

namespace {

// The system's answer, or the launcher's own chooser when the system has none; chosen runs
// with the path once there is one.
void Ask(FileChooser& own, const platform::ChooserAnswer& answer, const char* title,
         std::vector<platform::FileFilter> filters,
         std::function<void(const std::string&)> chosen) {
  using Kind = platform::ChooserAnswer::Kind;
  // A chosen path is handled at once and the next line returns. An answer that is neither kChosen
  // nor kNoChooser ends there too, with nothing changed.
  if (answer.kind == Kind::kChosen) chosen(answer.path);
  if (answer.kind != Kind::kNoChooser) return;
  own.Open(title, std::move(filters), platform::HomeFolder(), std::move(chosen));
}

}  // namespace

void InstallPanel::StartFromDiscImage(Launcher& app) {
  // The callback may run in a later frame, from the launcher's own chooser. It holds this and app
  // by reference, so both must still exist then.
  Ask(chooser_, install::ChooseDiscImage(app.window), install::kDiscImageTitle,
      install::DiscImageFilters(), [this, &app](const std::string& image) {
        Follow(install::StartInstall(image, JoinPath(app.folder, "game")));
      });
}

void InstallPanel::ChooseGameFolder(Launcher& app) {
  Ask(chooser_, install::ChooseGameFolder(app.window), install::kGameFolderTitle, {},
      [&app](const std::string& folder) {
        app.settings.game_folder = folder;
        // Makes the next CheckWhenDue look at the new folder at once instead of up to 2 s later.
        app.game_files().Recheck();
        app.SaveSettings();
      });
}

void InstallPanel::CollectOutcome(Launcher& app) {
  if (!progress_) return;
  if (!progress_->finished) {
    app.DrawAgainIn(0.1);  // the progress bar moves
    return;
  }
  // The outcome is taken before the reset, while progress_ still points to the installation. After
  // an error the game folder setting stays as it was.
  const install::InstallOutcome outcome = install::TakeInstallOutcome(*progress_);
  progress_.reset();
  if (!outcome.error) {
    // The files are now in the folder "game" next to the launcher.
    app.settings.game_folder.clear();
    app.SaveSettings();
  }
  app.notice.Set(outcome.text, outcome.error);
  app.game_files().Recheck();
}

// Only asks for the cancellation; it neither waits nor clears progress_, so Running() stays true.
void InstallPanel::Stop() {
  if (!progress_) return;
  progress_->cancel = true;
}

}  // namespace launcher
