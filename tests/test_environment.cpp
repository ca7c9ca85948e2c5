// Gives every test program the environment its tests rely on, unless the caller set it.
#include <cstdlib>
#include <string>

namespace {

// putenv (unlike setenv) exists on every OS this builds for; it keeps the entry's storage.
void SetDefault(const char* name, const char* value, std::string& entry) {
  if (std::getenv(name)) return;
  entry = std::string(name) + "=" + value;
  putenv(entry.data());
}

struct TestEnvironment {
  TestEnvironment() {
    SetDefault("QUINTORA_BIN", QUINTORA_TEST_BIN, bin);
    SetDefault("QUINTORA_SOURCE", QUINTORA_TEST_SOURCE, source);
    SetDefault("QUINTORA_DHT_BOOTSTRAP", "127.0.0.1:1", bootstrap);
  }
  std::string bin, source, bootstrap;
} environment;

}  // namespace
