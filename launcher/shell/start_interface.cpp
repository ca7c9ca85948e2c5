#include <imgui.h>

#include "launcher/launcher.h"
#include "launcher/shell/shell_parts.h"
#include "launcher/theme.h"

namespace launcher {

void StartInterface(Launcher* app) {
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no layout file, anywhere
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
  ApplyTheme(&ImGui::GetStyle(), app->dpi_scale);
  LoadFonts(app);
}

}  // namespace launcher
