/*
 * Picks the game's data folder: a set game_folder is returned unchanged and without checking that
 * it exists; the shorter overload supplies the executable's folder for the default.
 */
#include "launcher/settings/folders.h"

#include "platform/files.h"

namespace launcher {

std::string LauncherFolder() { return platform::ExecutableFolder(); }

std::string GameDataFolder(const Settings& settings) {
  return GameDataFolder(settings, LauncherFolder());
}

std::string GameDataFolder(const Settings& settings, const std::string& launcher_folder) {
  if (!settings.game_folder.empty()) return settings.game_folder;
  return JoinPath(launcher_folder, "game");
}

}  // namespace launcher
