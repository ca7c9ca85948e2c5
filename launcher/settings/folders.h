// Where the launcher finds its files: always beside its own executable.
#pragma once

#include <string>

#include "launcher/settings/settings.h"

namespace launcher {

// The folder of the running launcher executable.
std::string LauncherFolder();
// game_folder when set, otherwise the folder "game" next to the launcher.
std::string GameDataFolder(const Settings& settings);
std::string GameDataFolder(const Settings& settings, const std::string& launcher_folder);

}  // namespace launcher
