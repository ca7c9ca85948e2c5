// The system's choosers behind the launcher's "Install from disc image..." and "Choose
// folder..." buttons.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dialogs.h"

namespace install {

// What the disc-image chooser shows: disc images, then every file.
std::vector<platform::FileFilter> DiscImageFilters();
inline constexpr char kDiscImageTitle[] = "Choose your Quintora (Xbox 360) disc image";
inline constexpr char kGameFolderTitle[] = "Choose the folder with your Quintora disc files";

// Asks for the disc image with the system's chooser.
platform::ChooserAnswer ChooseDiscImage(uint64_t owner_window);
// Asks for a folder that already holds the game's files.
platform::ChooserAnswer ChooseGameFolder(uint64_t owner_window);

}  // namespace install
