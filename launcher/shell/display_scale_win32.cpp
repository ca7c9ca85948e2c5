#include <windows.h>
// After windows.h: the backend's header needs its types.
#include <backends/imgui_impl_win32.h>

#include "launcher/shell/shell_parts.h"

namespace launcher {

float DisplayScale() {
  HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  return ImGui_ImplWin32_GetDpiScaleForMonitor(monitor);
}

}  // namespace launcher
