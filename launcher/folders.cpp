/*
 * Uses the game folder from the settings, or "game" beside the executable when none is set.
 */
#include "launcher/folders.h"

#include "platform/files.h"

namespace launcher {

std::string LauncherFolder() { return platform::ExecutableFolder(); }

std::string GameDataFolder(const Settings& settings) {
  if (!settings.game_folder.empty()) return settings.game_folder;
  return JoinPath(LauncherFolder(), "game");
}

}  // namespace launcher
