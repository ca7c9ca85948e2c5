// The small HTTP/1.1 client that talks to home routers: one connection per request, no TLS,
// no redirects, no keep-alive.
#pragma once

#include <string>

#include "reach/upnp/http_url.h"

namespace reach {

// The request exactly as sent. extra_headers are whole lines, each ending in CR LF.
std::string HttpRequestBytes(const HttpUrl& target, const std::string& method,
                             const std::string& extra_headers, const std::string& body);

// Sends one request and reads the reply until the peer closes. Returns the status code, 0 when
// no usable reply came; *response_body is filled for every status and left alone otherwise.
int HttpRequest(const HttpUrl& target, const std::string& method, const std::string& extra_headers,
                const std::string& body, std::string* response_body);

// Limits of one exchange.
constexpr int kHttpConnectLimitMs = 4000;
constexpr int kHttpReceiveLimitMs = 4000;     // the whole reply, however it trickles
constexpr size_t kHttpResponseCap = 0x3FFFF;  // one more receive may still be kept
constexpr size_t kHttpReceivePiece = 4096;
constexpr size_t kHttpSendPiece = 1048576;

}  // namespace reach
