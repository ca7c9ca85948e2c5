/*
 * Gives the process a network namespace of its own with ip commands, which run as children and so
 * inherit the new namespace.
 */
#include "tests/dht/private_network.h"

#include <sched.h>
#include <unistd.h>

#include <cstring>

#include "platform/process.h"

namespace reach::testing {
namespace {

bool RunIp(const std::vector<std::string>& args) {
  std::string error;
  auto child = platform::SpawnProcess(platform::FindOnPath("ip"), args, {}, &error);
  return child && child->Wait(10000) == 0;
}

}  // namespace

std::string EnterPrivateNetwork() {
  if (geteuid() != 0) return "needs root to create a network namespace";
  if (unshare(CLONE_NEWNET) != 0) return std::string("unshare: ") + std::strerror(errno);
  // A new namespace starts with loopback down. The local route then makes the kernel accept the
  // whole range without adding each address.
  if (!RunIp({"link", "set", "lo", "up"}) ||
      !RunIp({"route", "add", "local", "100.64.0.0/10", "dev", "lo", "table", "local"})) {
    return "could not set up loopback in the new namespace";
  }
  return "";
}

}  // namespace reach::testing
