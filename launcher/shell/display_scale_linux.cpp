#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cstdlib>
#include <string>

#include "launcher/shell/shell_parts.h"

namespace launcher {
namespace {

float ScaleFromEnvironment() {
  const char* text = std::getenv("QUINTORA_SCALE");
  if (!text) return 0;
  char* end = nullptr;
  const float scale = std::strtof(text, &end);
  return end != text && scale >= 0.5f && scale <= 4.0f ? scale : 0;
}

// The DPI the desktop asks programs to use; the physical size the X server reports is often
// made up, so it is not consulted.
float ScaleFromResources() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;
  float scale = 0;
  if (const char* resources = XResourceManagerString(display)) {
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    char* type = nullptr;
    XrmValue value{};
    if (database && XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
      const float dpi = std::strtof(value.addr, nullptr);
      if (dpi >= 48 && dpi <= 384) scale = dpi / 96.0f;
    }
    if (database) XrmDestroyDatabase(database);
  }
  XCloseDisplay(display);
  return scale;
}

}  // namespace

float DisplayScale() {
  if (float scale = ScaleFromEnvironment()) return scale;
  if (float scale = ScaleFromResources()) return scale;
  return 1.0f;
}

}  // namespace launcher
