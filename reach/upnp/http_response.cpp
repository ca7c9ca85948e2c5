#include "reach/upnp/http_response.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace reach {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string DecodeChunked(std::string_view body) {
  std::string out;
  size_t offset = 0;
  while (body.size() - offset >= 2) {
    const size_t line_end = body.find("\r\n", offset);
    if (line_end == std::string_view::npos) break;
    // A size larger than what is left can never be complete; stop counting there so that
    // a long run of hex digits cannot overflow.
    const size_t left = body.size() - (line_end + 2);
    size_t size = 0;
    bool too_large = false;
    for (size_t i = offset; i < body.size() && HexDigit(body[i]) >= 0; ++i) {
      size = size * 16 + static_cast<size_t>(HexDigit(body[i]));
      if (size > left) {
        too_large = true;
        break;
      }
    }
    if (size == 0 || too_large) break;
    out.append(body.substr(line_end + 2, size));
    offset = line_end + 2 + size;
    // The chunk's closing CR LF, skipped unread.
    offset = std::min(offset + 2, body.size());
  }
  return out;
}

int ParseHttpResponse(std::string_view response, std::string* body) {
  const size_t blank = response.find("\r\n\r\n");
  if (response.size() < 12 || blank == std::string_view::npos ||
      response.substr(0, 7) != "HTTP/1.") {
    return 0;
  }
  int status = 0;
  for (size_t i = 9; i < response.size() && std::isdigit(static_cast<unsigned char>(response[i]));
       ++i) {
    status = status * 10 + (response[i] - '0');
    if (status > 999999) break;  // no real status is longer; keeps the sum in range
  }
  std::string headers(response.substr(0, blank));
  std::transform(headers.begin(), headers.end(), headers.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string_view rest = response.substr(blank + 4);
  if (headers.size() >= 26 && headers.find("transfer-encoding: chunked") != std::string::npos) {
    *body = DecodeChunked(rest);
  } else {
    body->assign(rest);
  }
  return status;
}

}  // namespace reach
