// The launcher's side of the game installer: the two buttons, the progress view, the outcome.
#pragma once

namespace launcher {

class Launcher;

// True while an installation runs (the panels then show its progress in place of their buttons).
bool InstallerRunning(const Launcher& launcher);
// The progress view of a running installation, with its "Cancel" button.
void DrawInstallerProgress(Launcher& launcher);
// "Install from disc image...": asks for a disc image and starts installing it into "game".
// Where the system has no chooser, the launcher's own asks, and the installation starts once
// it is answered.
void StartInstallFromDiscImage(Launcher& launcher);
// "Choose folder...": asks for the folder with the game's files and makes it the game folder.
void ChooseGameFolder(Launcher& launcher);
// Once per frame: a finished installation's outcome becomes the notice, and the launcher
// forgets it. Done before drawing, so the outcome arrives even when no panel shows.
void CollectInstallOutcome(Launcher& launcher);
// At exit: tells a running installation to cancel (the stop call waits for it).
void StopInstaller(Launcher& launcher);

}  // namespace launcher
