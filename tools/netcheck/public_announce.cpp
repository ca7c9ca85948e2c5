// netcheck public-announce: keeps a port listed in Public games until SIGINT or SIGTERM, printing
// the lobby screen's listing line whenever it changes.
#include <string>
#include <vector>

#include "reach/dht/public_announcer.h"
#include "tools/netcheck/command.h"
#include "tools/netcheck/lobby_console.h"

namespace {

int Run(const std::vector<std::string>& args) {
  const std::string name = "public-announce";
  int port = 27360;
  if (args.size() == 2 && args[0] == "--port") {
    const auto p = netcheck::ParseNumber(args[1], 1, 65535);
    if (!p) return netcheck::UsageError(name);
    port = *p;
  } else if (!args.empty()) {
    return netcheck::UsageError(name);
  }
  netcheck::CatchStopSignals();
  auto announcer = reach::StartPublicAnnouncer(static_cast<uint16_t>(port));
  std::string shown;
  while (!netcheck::StopRequested()) {
    const std::string line = reach::PublicListingLine(announcer->GetStatus());
    if (line != shown) netcheck::Say(shown = line);
    netcheck::PollPause();
  }
  announcer->Stop();
  return netcheck::kOk;
}

netcheck::Register reg({"public-announce", "[--port P]", Run});

}  // namespace
