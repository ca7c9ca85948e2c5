// netcheck http-get: one GET with the router's HTTP client; the status, then the body.
#include <cstdio>

#include "reach/upnp/http_request.h"
#include "tools/netcheck/command.h"

namespace {

int HttpGet(const std::vector<std::string>& args) {
  if (args.size() != 1) return netcheck::UsageError("http-get");
  const reach::HttpUrl url = reach::ParseHttpUrl(args[0]);
  if (!url.valid) {
    std::fprintf(stderr, "netcheck: not a valid http:// URL: %s\n", args[0].c_str());
    return netcheck::kUsage;
  }
  std::string body;
  const int status = reach::HttpRequest(url, "GET", "", "", &body);
  netcheck::Say(std::to_string(status));
  std::fwrite(body.data(), 1, body.size(), stdout);
  std::fflush(stdout);
  return status == 200 ? netcheck::kOk : netcheck::kFailed;
}

netcheck::Register reg({"http-get", "URL", HttpGet});

}  // namespace
