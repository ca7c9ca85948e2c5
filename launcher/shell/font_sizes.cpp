/*
 * Loads each font size and registers it with the launcher. A font is drawn at size times scale but
 * registered under the unscaled size: 15 at scale 2 has 30 pixels and is still looked up as 15.
 */
#include <imgui.h>

#include "launcher/launcher.h"
#include "launcher/shell/shell_parts.h"

namespace launcher {
namespace {

constexpr int kRegularSizes[] = {17, 15, 13};  // 17 first: the interface's default font
constexpr int kBoldSizes[] = {15, 16, 18, 19, 27, 30};

ImFont* AddFont(const std::string& file, int size, float scale) {
  ImGuiIO& io = ImGui::GetIO();
  // Null for an empty name tells the caller to try its next choice.
  ImFont* font = file.empty() ? nullptr : io.Fonts->AddFontFromFileTTF(file.c_str(), size * scale);
  return font;
}

ImFont* AddBuiltInFont(int size, float scale) {
  ImFontConfig config;
  config.SizePixels = size * scale;
  return ImGui::GetIO().Fonts->AddFontDefault(&config);
}

}  // namespace

void AddFontSizes(Launcher* launcher, const std::string& regular, const std::string& bold) {
  const float scale = launcher->dpi_scale;
  // The regular sizes go before the bold ones, because the toolkit uses the first font in the
  // atlas as its default.
  for (int size : kRegularSizes) {
    ImFont* font = AddFont(regular, size, scale);
    launcher->SetFont(false, size, font ? font : AddBuiltInFont(size, scale));
  }
  for (int size : kBoldSizes) {
    ImFont* font = AddFont(bold, size, scale);
    // Without a bold face the regular one stands in.
    if (!font) font = AddFont(regular, size, scale);
    // The built-in font is the last resort, so each listed size gets registered.
    launcher->SetFont(true, size, font ? font : AddBuiltInFont(size, scale));
  }
}

}  // namespace launcher
