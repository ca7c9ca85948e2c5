// netcheck public-announce: keeps a port listed in Public games until SIGINT or SIGTERM, printing
// the lobby screen's listing line whenever it changes.
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "reach/dht/public_announcer.h"
#include "tools/netcheck/command.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

int Run(const std::vector<std::string>& args) {
  const std::string name = "public-announce";
  unsigned long port = 27360;
  if (args.size() == 2 && args[0] == "--port") {
    const std::string& p = args[1];
    if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) {
      return netcheck::UsageError(name);
    }
    port = std::stoul(p);
    if (port == 0 || port > 65535) return netcheck::UsageError(name);
  } else if (!args.empty()) {
    return netcheck::UsageError(name);
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  auto announcer = netplay::StartPublicAnnouncer(static_cast<uint16_t>(port));
  std::string shown;
  while (!g_stop) {
    const std::string line = netplay::PublicListingLine(announcer->GetStatus());
    if (line != shown) netcheck::Say(shown = line);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  announcer->Stop();
  return netcheck::kOk;
}

netcheck::Register reg({"public-announce", "[--port P]", Run});

}  // namespace
