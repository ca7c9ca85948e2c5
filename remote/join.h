// Join mode: connect to a host's game (retrying while it starts), show and play its stream and
// send the local pad, until the window closes or the game ends.
#pragma once

#include "remote/command_line.h"

namespace remote {

// The program's exit code: 0 when the window was closed or the game ended, 1 after an error box.
int Join(const CommandLine& line);

}  // namespace remote
