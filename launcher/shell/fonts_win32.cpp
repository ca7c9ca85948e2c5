#include <windows.h>

#include <string>

#include "launcher/shell/shell_parts.h"
#include "platform/files.h"
#include "platform/windows/wide_text.h"

namespace launcher {

void LoadFonts(Launcher* launcher) {
  wchar_t windows[MAX_PATH + 1] = {};
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
  std::string regular, bold;
  if (length > 0 && length <= MAX_PATH) {
    const std::string fonts = platform::Narrow(windows) + "\\Fonts\\";
    // A missing face leaves its name empty: the regular one, or the built-in font, stands in.
    if (platform::FileExists(fonts + "segoeui.ttf")) regular = fonts + "segoeui.ttf";
    if (platform::FileExists(fonts + "segoeuib.ttf")) bold = fonts + "segoeuib.ttf";
  }
  AddFontSizes(launcher, regular, bold);
}

}  // namespace launcher
