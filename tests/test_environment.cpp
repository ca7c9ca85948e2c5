// Gives every test program the environment its tests rely on, unless the caller set it.
#include <cstdlib>

namespace {

struct TestEnvironment {
  TestEnvironment() {
    setenv("QUINTORA_BIN", QUINTORA_TEST_BIN, 0);
    setenv("QUINTORA_SOURCE", QUINTORA_TEST_SOURCE, 0);
    setenv("QUINTORA_DHT_BOOTSTRAP", "127.0.0.1:1", 0);
  }
} environment;

}  // namespace
