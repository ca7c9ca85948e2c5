// Test helpers that put the test process into a network namespace of its own.
#pragma once

#include <string>

namespace reach::testing {

// Moves this process (call before starting threads) into a fresh network namespace whose
// loopback answers for every address of 100.64.0.0/10, the shared range the DHT address filter
// lets through. Empty on success, otherwise why it could not (no root).
std::string EnterPrivateNetwork();

}  // namespace reach::testing
