/*
 * Writes and reads the binary description of a lobby and words its row in the game list. The
 * encoder and decoder must agree on the byte offsets, and a change of layout needs both changed
 * together.
 */
#include "netplay/lobby/lobby_info.h"

#include <algorithm>

#include "netplay/lobby/lobby_protocol.h"
#include "netplay/lobby/short_text.h"
#include "netplay/wire/clean_wire_text.h"
#include "netplay/wire/little_endian.h"
#include "platform/random.h"

namespace netplay {
uint32_t ProcessInstanceId() {
  // A function-local static is initialized once even when several threads make the first call.
  static const uint32_t id = platform::SecureRandom32();
  return id;
}

std::vector<uint8_t> EncodeLobbyInfoBlob(const LobbyInfo& info) {
  std::vector<uint8_t> out;
  AppendU32(out, LobbyProtocolVersion);
  AppendU32(out, ProcessInstanceId());
  AppendU16(out, info.port);
  out.push_back(static_cast<uint8_t>(std::clamp(info.players, 0, 255)));
  out.push_back(info.playing ? 1 : 0);
  AppendShortText(out, info.name);
  AppendShortText(out, info.host_name);
  return out;
}

std::optional<LobbyInfo> DecodeLobbyInfoBlob(const uint8_t* data, size_t size) {
  // The fixed part is version 4, instance 4, port 2, players 1, playing 1 and the name's length 1,
  // which makes 13 bytes.
  if (size < 13) return std::nullopt;
  if (ReadU32(data) != LobbyProtocolVersion) return std::nullopt;
  LobbyInfo info;
  info.port = ReadU16(data + 8);
  if (info.port == 0) return std::nullopt;
  const size_t n = data[12];
  // The host name's length byte must exist before it is read: with a 5-byte name it sits at 18 and
  // its text starts at 19.
  if (13 + n >= size) return std::nullopt;
  const size_t h = data[13 + n];
  // Bytes left over after the host name are accepted.
  if (14 + n + h > size) return std::nullopt;
  info.instance_id = ReadU32(data + 4);
  info.players = std::min<int>(data[10], kLobbySeats);
  info.playing = data[11] != 0;
  auto text = [&](size_t offset, size_t length) {
    return std::string_view(reinterpret_cast<const char*>(data + offset), length);
  };
  info.name = CleanWireText(text(13, n), kLobbyNameLimit, kLobbyNameFallback);
  info.host_name = CleanWireText(text(14 + n, h), kPlayerNameLimit, kPlayerNameFallback);
  return info;
}

std::string LobbyRowTitle(const LobbyInfo& info) { return info.name; }

std::string LobbyRowSubtitle(const LobbyInfo& info) {
  return "Hosted by " + info.host_name + "  |  " + std::to_string(info.players) +
         " of 4 players  |  " + (info.playing ? "Playing" : "In the lobby");
}

}  // namespace netplay
