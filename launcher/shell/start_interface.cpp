#include <imgui.h>

#include "launcher/frame_input.h"
#include "launcher/launcher.h"
#include "launcher/pages/theme.h"
#include "launcher/shell/shell_parts.h"

namespace launcher {

void StartInterface(Launcher* app) {
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no layout file, anywhere
  io.LogFilename = nullptr;
  // A blinking text cursor would keep a sleeping window drawing.
  io.ConfigInputTextCursorBlink = false;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
  ApplyTheme(&ImGui::GetStyle(), app->dpi_scale);
  LoadFonts(app);
}

void GiveModifiers(unsigned modifiers) {
  ImGuiIO& io = ImGui::GetIO();
  io.KeyCtrl = (modifiers & kCtrl) != 0;
  io.KeyShift = (modifiers & kShift) != 0;
  io.KeyAlt = (modifiers & kAlt) != 0;
  io.KeySuper = (modifiers & kSuper) != 0;
}

}  // namespace launcher
