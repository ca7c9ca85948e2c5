// Pieces of the launcher's window shell that depend on the desktop it runs on.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The user interface's context: no layout file, keyboard and pad navigation, the theme and the
// fonts, all at the launcher's scale.
void StartInterface(Launcher* app);
// The modifiers (FrameInput's bits) the user interface sees in the coming frame.
void GiveModifiers(unsigned modifiers);

// At most 60 frames a second, also where presenting does not wait for the display's refresh
// (a virtual display; Wine on one).
class FramePace {
 public:
  FramePace();
  // After frames were left out (window hidden or minimised): the next one may come at once.
  void Restart();
  // After a frame: how long to sleep before the next one.
  int MillisToNextFrame();

 private:
  int64_t next_;
};

}  // namespace launcher

extern const unsigned char kLogoPng[];
extern const size_t kLogoPngSize;
