/*
 * Carries the settings between the Settings struct and two files in the launcher's folder.
 * LoadSettings cleans names and brings numbers into range as it reads. WriteSettings loads both
 * files afresh and sets only the keys listed here, so other lines in them survive. SaveSettings
 * turns a failure into a notice for the user.
 */
#include "launcher/settings/settings.h"

#include <algorithm>

#include "launcher/pages/player_name.h"
#include "launcher/settings/settings_file.h"
#include "platform/files.h"

namespace launcher {
std::string JoinPath(const std::string& folder, const std::string& name) {
  // Avoids a doubled separator, and an empty folder gives the bare name, a relative path. With '/'
  // as separator, "/opt" and "game" give "/opt/game", while "/" gives "/game".
  if (folder.empty() || folder.back() == platform::PathSeparator()) return folder + name;
  return folder + platform::PathSeparator() + name;
}

Settings LoadSettings(const std::string& folder) {
  const SettingsFile game = SettingsFile::Load(JoinPath(folder, kGameSettingsFile));
  const SettingsFile own = SettingsFile::Load(JoinPath(folder, kLauncherSettingsFile));
  Settings s;
  s.fullscreen = game.GetBool("fullscreen", true);
  s.vsync = game.GetBool("vsync", true);
  // A number out of range moves to the nearest limit: 9 becomes 3. The settings page uses this
  // value minus 1 as an index into three labels.
  s.resolution_scale = std::clamp(game.GetInt("resolution_scale", 1), 1, 3);
  s.net_name = SanitizeName(game.GetString("net_name", ""), true);
  // Tested after cleaning, so a stored name of spaces only also gets the default.
  if (s.net_name.empty()) s.net_name = DefaultPlayerName();
  s.net_port = std::clamp(game.GetInt("net_port", 27360), 1, 65535);
  s.game_folder = own.GetString("game_folder", "");
  s.join_address = own.GetString("join_address", "");
  s.lobby_name = SanitizeName(own.GetString("lobby_name", ""), true);
  s.public_lobby = own.GetBool("public_lobby", true);
  s.upnp = own.GetBool("upnp", true);
  s.page = std::clamp(own.GetInt("page", 0), 0, 3);
  return s;
}

bool WriteSettings(const Settings& s, const std::string& folder) {
  auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
  // Read again right before writing, so keys the game has changed since LoadSettings are kept
  // unless they are among those set below.
  SettingsFile game = SettingsFile::Load(JoinPath(folder, kGameSettingsFile));
  game.Set("fullscreen", flag(s.fullscreen));
  game.Set("vsync", flag(s.vsync));
  game.Set("resolution_scale", std::to_string(s.resolution_scale));
  // Free text goes through SetString for quoting and escaping; numbers and flags are written bare.
  game.SetString("net_name", s.net_name);
  game.Set("net_port", std::to_string(s.net_port));
  SettingsFile own = SettingsFile::Load(JoinPath(folder, kLauncherSettingsFile));
  own.SetString("game_folder", s.game_folder);
  own.SetString("join_address", s.join_address);
  own.SetString("lobby_name", s.lobby_name);
  own.Set("public_lobby", flag(s.public_lobby));
  own.Set("upnp", flag(s.upnp));
  own.Set("page", std::to_string(s.page));
  return game.Save() && own.Save();
}

void SaveSettings(const Settings& settings, const std::string& folder, Notice* notice) {
  if (!WriteSettings(settings, folder)) notice->Set(kSaveFailedNotice, true);
}

}  // namespace launcher
