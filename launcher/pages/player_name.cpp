/*
 * Cleans names in three ordered steps: drop characters, trim, then cut, so removed bytes and outer
 * spaces do not use up the 32 bytes.
 */
#include "launcher/pages/player_name.h"

#include "platform/files.h"

namespace launcher {

std::string SanitizeName(std::string_view text, bool trim) {
  std::string name;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || c == '"' || c == '\\') continue;
    name += c;
  }
  if (trim) {
    // For a name of spaces only, npos + 1 wraps to 0 and everything is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    name.erase(0, name.find_first_not_of(' '));
  }
  // 31 ASCII bytes and a two-byte character make 33 bytes: the cut leaves its lead byte last, and
  // that goes too, giving 31.
  if (name.size() > kMaxNameBytes) {
    name.resize(kMaxNameBytes);
    auto last = [&] { return static_cast<unsigned char>(name.back()); };
    while (!name.empty() && last() >= 0x80 && last() <= 0xBF) name.pop_back();
    if (!name.empty() && last() >= 0xC0) name.pop_back();
  }
  return name;
}

std::string DefaultPlayerName() {
  std::string name = SanitizeName(platform::AccountName(), true);
  return name.empty() ? "Player" : name;
}

}  // namespace launcher
