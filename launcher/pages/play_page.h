// The Play page: the local game on this PC. It keeps no state of its own.
#pragma once

namespace launcher {

class Launcher;

void DrawPlayPage(Launcher& app);

}  // namespace launcher
