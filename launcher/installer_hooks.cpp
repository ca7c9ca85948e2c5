/*
 * Inert installer hooks: nothing ever runs, and choosing a folder looks like a cancelled choice.
 */
#include "launcher/installer_hooks.h"

namespace launcher {

bool InstallerRunning(const Launcher&) { return false; }
void DrawInstallerProgress(Launcher&) {}
void StartInstallFromDiscImage(Launcher&) {}
std::optional<std::string> ChooseGameFolder(Launcher&) { return std::nullopt; }
void StopInstaller(Launcher&) {}

}  // namespace launcher
