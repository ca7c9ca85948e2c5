// Pieces of the launcher's window shell that depend on the desktop it runs on.
#pragma once

#include <cstddef>

namespace launcher {

class Launcher;

// QUINTORA_SCALE when set (0.5 to 4), else the desktop's Xft.dpi / 96, else 1.
float DisplayScale();
// Loads every font size the pages use into the user interface's atlas, scaled.
void LoadFonts(Launcher* launcher);

}  // namespace launcher

extern const unsigned char kLogoPng[];
extern const size_t kLogoPngSize;
