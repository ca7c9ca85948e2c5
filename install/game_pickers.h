// What the launcher's "Install from disc image..." and "Choose folder..." buttons do.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "install/install_progress.h"

namespace install {

// Asks for the disc image; its path, or nothing when the player cancels.
std::optional<std::string> ChooseDiscImage(uint64_t owner_window);

// Asks for a folder that already holds the game's files; nothing when cancelled.
std::optional<std::string> ChooseGameFolder(uint64_t owner_window);

// Asks for a disc image and starts installing it into destination (UTF-8, normally "game" in
// the launcher's folder). The running installation's record, or null when nothing was chosen.
std::shared_ptr<InstallProgress> InstallFromDiscImage(const std::string& destination,
                                                      uint64_t owner_window);

}  // namespace install
