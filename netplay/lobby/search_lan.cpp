/*
 * Sends one query datagram to each broadcast target and to loopback, then reads answers on the
 * same socket until a single deadline passes. Each answer that decodes gets its sender's address
 * and is merged into the result by instance id, so a process heard over several paths stays one
 * entry. When sockets cannot start or none can be created, the list is empty, just as when nobody
 * answers.
 */
#include "netplay/lobby/search_lan.h"

#include <algorithm>

#include "netplay/lobby/lan_datagrams.h"
#include "netplay/lobby/lobby_protocol.h"
#include "netplay/wire/little_endian.h"
#include "platform/adapters.h"
#include "platform/clock.h"
#include "platform/socket.h"

namespace netplay {
namespace {

constexpr size_t kLargestAnswer = 600;
constexpr uint32_t kLoopback = 0x7F000001;

// Tests the top byte, so the whole 127 block counts and not just kLoopback.
bool IsLoopback(uint32_t address) { return (address >> 24) == 127; }

// A repeated answer keeps the first entry's place and its other fields. A non-loopback sender
// replaces the address, so the last such sender wins.
void Merge(std::vector<LobbyInfo>& found, LobbyInfo info, std::optional<uint32_t> sender) {
  auto same = std::find_if(found.begin(), found.end(),
                           [&](const LobbyInfo& f) { return f.instance_id == info.instance_id; });
  if (same == found.end()) {
    found.push_back(std::move(info));
  } else if (sender && !IsLoopback(*sender)) {
    same->address = info.address;
  }
}

}  // namespace

std::vector<uint32_t> LanSearchTargets() {
  std::vector<uint32_t> targets;
  for (const platform::Ipv4Adapter& adapter : platform::ListIpv4Adapters()) {
    if (!adapter.up || adapter.loopback) continue;
    // Prefixes 31 and 32 leave no directed broadcast address, and 0 would just repeat the limited
    // broadcast added below.
    if (adapter.prefix_length < 1 || adapter.prefix_length > 30) continue;
    // Sets all host bits: prefix 24 shifts the mask down to 0xFF, so 0x0A000105 becomes
    // 0x0A0001FF.
    targets.push_back(adapter.address | (0xFFFFFFFFu >> adapter.prefix_length));
  }
  targets.push_back(0xFFFFFFFF);
  targets.push_back(kLoopback);
  return targets;
}

std::vector<LobbyInfo> SearchLan(int limit_ms) {
  std::vector<LobbyInfo> found;
  if (!platform::StartSockets()) return found;
  auto socket =
      platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kDatagram);
  if (!socket) return found;
  // Without this option the system refuses to send to broadcast addresses.
  socket.SetBroadcast(true);

  std::vector<uint8_t> query(kLanQueryMagic, kLanQueryMagic + kLanMagicSize);
  AppendU32(query, LobbyProtocolVersion);
  for (uint32_t target : LanSearchTargets()) {
    socket.SendTo(query.data(), query.size(),
                  platform::SocketAddress::FromIpv4(target, DefaultLobbyPort));
  }

  const int64_t deadline = platform::MonotonicMillis() + limit_ms;
  for (;;) {
    const int64_t remaining = deadline - platform::MonotonicMillis();
    if (remaining < 1) break;
    const int ready = socket.WaitReadable(static_cast<int>(remaining));
    if (ready == 0) break;
    if (ready < 0) continue;
    uint8_t buffer[kLargestAnswer];
    platform::SocketAddress from;
    size_t full_size = 0;
    const long n = socket.ReceiveFrom(buffer, sizeof buffer, &from, &full_size);
    // A longer datagram does not fit the buffer and is not processed.
    if (n < 0 || full_size > sizeof buffer) continue;
    const auto size = static_cast<size_t>(n);
    if (!StartsWithMagic(buffer, size, kLanAnswerMagic)) continue;
    auto info = DecodeLobbyInfoBlob(buffer + kLanMagicSize, size - kLanMagicSize);
    if (!info) continue;
    const auto sender = from.Ipv4();
    info->address = sender ? platform::Ipv4ToText(*sender) : std::string();
    Merge(found, std::move(*info), sender);
  }
  return found;
}

}  // namespace netplay
