// The launcher's side of the game installer: the two buttons' questions (with the launcher's
// own chooser where the system has none), the progress view, the outcome.
#pragma once

#include <memory>
#include <utility>

#include "install/install_progress.h"
#include "launcher/pages/file_chooser.h"

namespace launcher {

class Launcher;

class InstallPanel {
 public:
  // True while an installation runs (the panels then show its progress in place of their
  // buttons).
  bool Running() const { return progress_ != nullptr; }
  // The progress view of a running installation, with its "Cancel" button.
  void DrawProgress(float scale);
  // "Install from disc image...": asks for a disc image and starts installing it into "game".
  // Where the system has no chooser, the launcher's own asks, and the installation starts once
  // it is answered.
  void StartFromDiscImage(Launcher& app);
  // "Choose folder...": asks for the folder with the game's files and makes it the game folder.
  void ChooseGameFolder(Launcher& app);
  // Follows an installation that has started.
  void Follow(std::shared_ptr<install::InstallProgress> progress) {
    progress_ = std::move(progress);
  }
  // Once per frame: a finished installation's outcome becomes the notice, and the panel
  // forgets it. Done before drawing, so the outcome arrives even when no panel shows.
  void CollectOutcome(Launcher& app);
  // At exit: tells a running installation to cancel (the stop call waits for it).
  void Stop();
  // The launcher's own chooser: drawn in the page's place while it is open.
  FileChooser& chooser() { return chooser_; }
  const FileChooser& chooser() const { return chooser_; }

 private:
  std::shared_ptr<install::InstallProgress> progress_;  // while an installation runs
  FileChooser chooser_;
};

}  // namespace launcher
