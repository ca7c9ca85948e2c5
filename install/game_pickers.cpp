#include "install/game_pickers.h"

#include "install/install_game.h"
#include "platform/dialogs.h"

namespace install {

std::optional<std::string> ChooseDiscImage(uint64_t owner_window) {
  return platform::ChooseFileToOpen(
      "Choose your Quintora (Xbox 360) disc image",
      {{"Xbox 360 disc image (*.iso)", "*.iso"}, {"All files", "*.*"}}, owner_window);
}

std::optional<std::string> ChooseGameFolder(uint64_t owner_window) {
  return platform::ChooseFolder("Choose the folder with your Quintora disc files", owner_window);
}

std::shared_ptr<InstallProgress> InstallFromDiscImage(const std::string& destination,
                                                      uint64_t owner_window) {
  std::optional<std::string> image = ChooseDiscImage(owner_window);
  if (!image) return nullptr;
  return StartInstall(*image, destination);
}

}  // namespace install
