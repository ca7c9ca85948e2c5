// The Settings page: display settings, the game folder and the logs. What it edits is kept in
// the settings and in the launcher's game files and installer.
#pragma once

namespace launcher {

class Launcher;

void DrawSettingsPage(Launcher& app);

}  // namespace launcher
