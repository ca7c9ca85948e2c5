// The launcher's eleven settings, kept in quintora.toml (shared with the game) and launcher.toml.
#pragma once

#include <string>

#include "launcher/notice.h"

namespace launcher {

inline constexpr char kGameSettingsFile[] = "quintora.toml";
inline constexpr char kLauncherSettingsFile[] = "launcher.toml";
inline constexpr char kSaveFailedNotice[] =
    "Couldn't save settings next to the launcher (is the folder read-only?).";

struct Settings {
  // quintora.toml
  bool fullscreen = true;
  bool vsync = true;
  int resolution_scale = 1;  // 1..3: 1280 x 720, 2560 x 1440, 3840 x 2160
  std::string net_name;      // filled with DefaultPlayerName on load
  int net_port = 27360;
  // launcher.toml
  std::string game_folder;  // empty: the folder "game" next to the launcher
  std::string join_address;
  std::string lobby_name;
  bool public_lobby = true;
  bool upnp = true;
  int page = 0;  // 0 Play, 1 Host online, 2 Join online, 3 Settings
};

// Reads both files from folder; missing files and bad values give defaults.
Settings LoadSettings(const std::string& folder);
// Writes both files into folder, the game's first; the launcher's only if that succeeded.
bool WriteSettings(const Settings& settings, const std::string& folder);
// WriteSettings, setting the notice on failure. The launcher calls this after every change.
void SaveSettings(const Settings& settings, const std::string& folder, Notice* notice);

// folder joined with name by this OS's separator.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace launcher
