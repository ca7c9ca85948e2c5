// The local player's controller and keyboard as one pad state.
#pragma once

#include "netplay/stream/pad_state.h"

namespace remote {

class Window;

// The first of up to four attached game controllers, plus the keyboard map while window has
// the keyboard focus (no window: the keyboard is not read). Keeps no state between calls.
netplay::PadState ReadLocalPad(const Window* window);

}  // namespace remote
