// Settings file contents from anywhere: every key read, then a write and read-back of a string
// taken from the input, which must come back unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "launcher/settings/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  static const char* const keys[] = {
      "fullscreen",   "vsync",      "resolution_scale", "net_name", "net_port", "game_folder",
      "join_address", "lobby_name", "public_lobby",     "upnp",     "page"};
  launcher::SettingsFile file = launcher::SettingsFile::Parse("fuzz.toml", bytes);
  for (const char* key : keys) {
    file.GetBool(key, true);
    file.GetInt(key, 1);
    file.Find(key);
  }
  const std::string text(bytes.substr(0, std::min<size_t>(size, 64)));
  for (const char* key : keys) {
    file.SetString(key, text);
    if (file.Find(key) != text) std::abort();
  }
  file.Set("net_port", "27360");
  if (file.GetInt("net_port", 0) != 27360) std::abort();
  return 0;
}
