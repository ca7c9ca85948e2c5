// The plain-HTTP URLs that routers hand out for their descriptions and control points.
#pragma once

#include <cstdint>
#include <string>

namespace reach {

struct HttpUrl {
  std::string host;  // name or IPv4 address, as written
  uint16_t port = 80;
  std::string path = "/";  // from the first '/' after the host, query included
  bool valid = false;
};

// Accepts only "http://" in lower case; a missing, zero or out-of-range port makes it invalid.
HttpUrl ParseHttpUrl(const std::string& text);

}  // namespace reach
