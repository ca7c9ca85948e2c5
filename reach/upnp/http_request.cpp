#include "reach/upnp/http_request.h"

#include <algorithm>

#include "netplay/lobby/connect_tcp.h"
#include "platform/clock.h"
#include "reach/upnp/http_response.h"

namespace reach {

std::string HttpRequestBytes(const HttpUrl& target, const std::string& method,
                             const std::string& extra_headers, const std::string& body) {
  std::string out = method + " " + target.path + " HTTP/1.1\r\nHost: " + target.host + ":" +
                    std::to_string(target.port) +
                    "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\n" + extra_headers + "\r\n";
  out += body;
  return out;
}

namespace {

bool SendInPieces(platform::Socket& socket, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const long n = socket.Send(bytes.data() + sent, std::min(bytes.size() - sent, kHttpSendPiece));
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// The limit covers the whole reply: a router that trickles it a byte at a time is cut off too.
std::string ReceiveUntilClosed(platform::Socket& socket) {
  std::string response;
  char piece[kHttpReceivePiece];
  const int64_t deadline = platform::MonotonicMillis() + kHttpReceiveLimitMs;
  while (response.size() <= kHttpResponseCap) {
    const int64_t left = deadline - platform::MonotonicMillis();
    if (left <= 0 || socket.WaitReadable(static_cast<int>(left)) != 1) break;
    const long n = socket.Receive(piece, sizeof piece);
    if (n <= 0) break;
    response.append(piece, static_cast<size_t>(n));
  }
  return response;
}

}  // namespace

int HttpRequest(const HttpUrl& target, const std::string& method, const std::string& extra_headers,
                const std::string& body, std::string* response_body) {
  // A router that never answers ends the request within seconds, not the system's time-out.
  platform::Socket socket =
      netplay::ConnectTcpWithin(target.host, target.port, kHttpConnectLimitMs);
  if (!socket) return 0;
  socket.SetSendTimeout(kHttpReceiveLimitMs);
  std::string response;
  if (SendInPieces(socket, HttpRequestBytes(target, method, extra_headers, body))) {
    response = ReceiveUntilClosed(socket);
  }
  socket.Close();
  return ParseHttpResponse(response, response_body);
}

}  // namespace reach
