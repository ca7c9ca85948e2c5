// What the game-files panel and the shell ask of the game installer. The installer fills these
// in (installer_hooks.cpp); until then no installation is ever running.
#pragma once

#include <optional>
#include <string>

namespace launcher {

class Launcher;

// True while an installation runs (the panel then shows its progress in place of its buttons).
bool InstallerRunning(const Launcher& launcher);
// The progress view of a running installation.
void DrawInstallerProgress(Launcher& launcher);
// "Install from disc image...": asks for a disc image and starts installing it.
void StartInstallFromDiscImage(Launcher& launcher);
// "Choose folder...": the chosen folder as UTF-8, or nothing when the player cancelled.
std::optional<std::string> ChooseGameFolder(Launcher& launcher);
// At exit: tells a running installation to cancel and waits up to 5 s for it to end.
void StopInstaller(Launcher& launcher);

}  // namespace launcher
