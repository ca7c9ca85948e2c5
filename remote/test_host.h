// Test-host mode: a stream host that serves a generated picture and tone, so join mode can be
// tried without the game. The local controller and keyboard play seat 0.
#pragma once

#include <cstdint>
#include <string>

namespace remote {

// The program's exit code: 0 once the window was closed, 1 when the host could not start.
int RunTestHost(uint16_t port, const std::string& name);

}  // namespace remote
