// Pieces of the launcher's window shell that depend on the desktop it runs on.
#pragma once

#include <cstddef>
#include <string>

namespace launcher {

class Launcher;

// The desktop's scale, 1 at 96 dots per inch. On X: QUINTORA_SCALE when set (0.5 to 4), else
// Xft.dpi / 96, else 1. On Windows: the monitor holding (0, 0), else the primary one.
float DisplayScale();
// Loads every font size the pages use into the user interface's atlas, scaled.
void LoadFonts(Launcher* launcher);
// LoadFonts' common part: each size from these files (empty or unloadable: the regular face,
// then the built-in font).
void AddFontSizes(Launcher* launcher, const std::string& regular, const std::string& bold);

}  // namespace launcher

extern const unsigned char kLogoPng[];
extern const size_t kLogoPngSize;
