#include <cstdlib>
#include <cstring>

#include "tests/dht/private_network.h"

namespace reach::testing {

// A Windows program cannot make a namespace: under Wine the whole Wine run is put into one,
// loopback answering for 100.64.0.0/10 (cmake/wine_run.sh with QUINTORA_WINE_OWN_NETWORK=1).
std::string EnterPrivateNetwork() {
  const char* inside = std::getenv("QUINTORA_TEST_IN_NETNS");
  if (inside && std::strcmp(inside, "loopback-up") == 0) return "";
  return "needs a network namespace of its own, which a Windows program cannot make: under Wine "
         "the whole Wine run goes into one (as root, QUINTORA_WINE_OWN_NETWORK=1 "
         "cmake/wine_run.sh)";
}

}  // namespace reach::testing
