#include "reach/upnp/http_url.h"

namespace reach {

HttpUrl ParseHttpUrl(const std::string& text) {
  HttpUrl url;
  const std::string scheme = "http://";
  if (text.size() <= 6 || text.compare(0, scheme.size(), scheme) != 0) return url;
  const std::string rest = text.substr(scheme.size());
  const size_t slash = rest.find('/');
  const std::string authority = rest.substr(0, slash);
  url.path = slash == std::string::npos ? "/" : rest.substr(slash);

  const size_t colon = authority.rfind(':');
  url.host = authority.substr(0, colon);
  if (colon != std::string::npos) {
    // Leading digits only; anything past 65535 is no port at all.
    uint32_t port = 0;
    for (size_t i = colon + 1; i < authority.size() && authority[i] >= '0' && authority[i] <= '9';
         ++i) {
      port = port * 10 + static_cast<uint32_t>(authority[i] - '0');
      if (port > 65535) return url;
    }
    url.port = static_cast<uint16_t>(port);
  }
  url.valid = !url.host.empty() && url.port != 0;
  return url;
}

}  // namespace reach
