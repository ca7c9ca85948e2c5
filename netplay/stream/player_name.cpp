#include "netplay/stream/player_name.h"

#include "netplay/wire/clean_wire_text.h"

namespace netplay {

std::string CleanPlayerName(std::string_view name) {
  return CleanWireText(name, kPlayerNameLimit, "Player");
}

}  // namespace netplay
