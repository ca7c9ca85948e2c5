/*
 * Converts the roster and chat lines to and from their frame payloads. The host encodes and the
 * joiner decodes, so the field order must match in both directions.
 */
#include "netplay/lobby/lobby_state.h"

#include <algorithm>
#include <string_view>

#include "netplay/lobby/short_text.h"
#include "netplay/wire/clean_wire_text.h"

namespace netplay {
namespace {

std::string Bytes(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace

int LobbyState::SeatedCount() const {
  return static_cast<int>(std::count(seated.begin(), seated.end(), true));
}

std::vector<uint8_t> EncodeRoster(const LobbyState& state) {
  std::vector<uint8_t> out;
  AppendShortText(out, state.name);
  for (int seat = 0; seat < kLobbySeats; ++seat) {
    out.push_back(state.seated[seat] ? 1 : 0);
    out.push_back(state.ready[seat] ? 1 : 0);
    AppendShortText(out, state.player_names[seat]);
  }
  return out;
}

void DecodeRoster(const uint8_t* data, size_t size, LobbyState* state) {
  // An empty payload or a cut-off lobby name leaves the state untouched.
  if (size < 1 || 1 + size_t{data[0]} > size) return;
  state->name = Bytes(data + 1, data[0]);
  size_t at = 1 + size_t{data[0]};
  // A seat entry counts only when all of its bytes are present.
  for (int seat = 0; seat < kLobbySeats; ++seat) {
    // An entry is two flags, a length and the name, so "Ann" takes 6 bytes. Stopping here keeps
    // the seats already read and leaves the later ones at their previous values.
    if (at + 3 > size || at + 3 + size_t{data[at + 2]} > size) return;
    state->seated[seat] = data[at] != 0;
    state->ready[seat] = data[at + 1] != 0;
    state->player_names[seat] = Bytes(data + at + 3, data[at + 2]);
    at += 3 + size_t{data[at + 2]};
  }
}

std::vector<uint8_t> EncodeChatLine(const ChatLine& line) {
  std::vector<uint8_t> out;
  // Slot -1, a line from the lobby itself, travels as 255 and is turned back on decoding.
  out.push_back(line.slot < 0 ? 255 : static_cast<uint8_t>(line.slot));
  AppendShortText(out, line.name);
  // The text has no length of its own and runs to the end of the payload, so it must stay last.
  out.insert(out.end(), line.text.begin(), line.text.end());
  return out;
}

bool DecodeChatLine(const uint8_t* data, size_t size, ChatLine* line) {
  if (size < 2) return false;
  const size_t n = data[1];
  if (2 + n > size) return false;
  line->slot = data[0] == 255 ? -1 : data[0];
  line->name = Bytes(data + 2, n);
  line->text =
      CleanWireText(std::string_view(reinterpret_cast<const char*>(data + 2 + n), size - 2 - n),
                    kChatTextLimit, "");
  return true;
}

}  // namespace netplay
