#include "netplay/lobby/query_lobby.h"

#include "netplay/lobby/connect_tcp.h"
#include "netplay/lobby/lobby_protocol.h"
#include "netplay/wire/frame.h"

namespace netplay {

std::optional<LobbyInfo> QueryLobby(const std::string& host, uint16_t port, int timeout_ms) {
  platform::Socket socket = ConnectTcpWithin(host, port, timeout_ms);
  if (!socket) return std::nullopt;
  socket.SetReceiveTimeout(timeout_ms);
  const std::vector<uint8_t> query = EncodeFrame(InfoQuery, nullptr, 0);
  if (!SendAll(socket, query.data(), query.size())) return std::nullopt;
  Message reply;
  if (ReadFrame(socket, &reply) != ReadStatus::kOk || reply.type != InfoReply) return std::nullopt;
  auto info = DecodeLobbyInfoBlob(reply.payload.data(), reply.payload.size());
  if (info) info->address = host;
  return info;
}

}  // namespace netplay
