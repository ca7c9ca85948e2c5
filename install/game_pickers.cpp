/*
 * Opens the system's file or folder chooser with the launcher's titles and filters, and hands its
 * answer back unchanged.
 */
#include "install/game_pickers.h"

namespace install {

std::vector<platform::FileFilter> DiscImageFilters() {
  return {{"Xbox 360 disc image (*.iso)", "*.iso"}, {"All files", "*.*"}};
}

platform::ChooserAnswer ChooseDiscImage(uint64_t owner_window) {
  return platform::ChooseFileToOpen(kDiscImageTitle, DiscImageFilters(), owner_window);
}

platform::ChooserAnswer ChooseGameFolder(uint64_t owner_window) {
  return platform::ChooseFolder(kGameFolderTitle, owner_window);
}

}  // namespace install
