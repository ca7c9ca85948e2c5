#include "netplay/lobby/query_lobby.h"

#include <algorithm>

#include "netplay/lobby/connect_tcp.h"
#include "netplay/lobby/lobby_protocol.h"
#include "netplay/wire/frame.h"
#include "platform/clock.h"

namespace netplay {
namespace {

// A LobbyInfoBlob is at most 524 bytes; room for a longer record from a newer game, but not for
// megabytes from each of the many strangers a public search asks.
constexpr uint32_t kInfoReplyLimit = 65536;

}  // namespace

std::optional<LobbyInfo> QueryLobby(const std::string& host, uint16_t port, int timeout_ms) {
  // One limit for the whole query, so that a peer that answers a byte at a time ends it too.
  const int64_t deadline = platform::MonotonicMillis() + timeout_ms;
  platform::Socket socket = ConnectTcpWithin(host, port, timeout_ms);
  if (!socket) return std::nullopt;
  const int64_t left = deadline - platform::MonotonicMillis();
  if (left <= 0) return std::nullopt;
  socket.SetSendTimeout(static_cast<int>(left));
  const std::vector<uint8_t> query = EncodeFrame(kInfoQuery, nullptr, 0);
  if (!SendAll(socket, query.data(), query.size())) return std::nullopt;
  Message reply;
  const int read_ms =
      static_cast<int>(std::max<int64_t>(1, deadline - platform::MonotonicMillis()));
  if (ReadFrame(socket, &reply, {kInfoReplyLimit, read_ms}) != ReadStatus::kOk ||
      reply.type != kInfoReply) {
    return std::nullopt;
  }
  auto info = DecodeLobbyInfoBlob(reply.payload.data(), reply.payload.size());
  if (info) info->address = host;
  return info;
}

}  // namespace netplay
