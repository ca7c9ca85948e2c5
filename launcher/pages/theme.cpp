/*
 * Fills a toolkit style in three steps whose order matters: the light preset, the launcher's sizes
 * and colours, then the scaling. The sizes are written for a scale of 1. The shared text colours
 * also serve widgets, so changing one in the header changes both.
 */
#include "launcher/pages/theme.h"

namespace launcher {

void ApplyTheme(ImGuiStyle* style, float scale) {
  // Sets the whole colour table, so it has to come before the single colours below.
  ImGui::StyleColorsLight(style);
  style->WindowPadding = {0, 0};
  style->WindowBorderSize = 0;
  style->ChildBorderSize = 0;
  style->PopupRounding = 7;
  style->FramePadding = {10, 7};
  style->FrameRounding = 7;
  style->FrameBorderSize = 1;
  style->ItemSpacing = {10, 10};
  style->ScrollbarSize = 12;
  style->GrabRounding = 7;

  ImVec4* c = style->Colors;
  c[ImGuiCol_WindowBg] = kWindowBackground;
  // Fully transparent: child areas show the window background.
  c[ImGuiCol_ChildBg] = {0, 0, 0, 0};
  c[ImGuiCol_PopupBg] = {1, 1, 1, 1};
  c[ImGuiCol_Text] = {0.12f, 0.16f, 0.14f, 1};
  c[ImGuiCol_TextDisabled] = kMutedText;
  c[ImGuiCol_Border] = {0.80f, 0.77f, 0.68f, 1};
  c[ImGuiCol_FrameBg] = {1, 1, 1, 1};
  c[ImGuiCol_FrameBgHovered] = {1, 0.99f, 0.96f, 1};
  c[ImGuiCol_FrameBgActive] = {1, 1, 1, 1};
  c[ImGuiCol_CheckMark] = kGreenText;
  c[ImGuiCol_Button] = {1, 1, 1, 1};
  c[ImGuiCol_ButtonHovered] = {0.89f, 0.95f, 0.89f, 1};
  c[ImGuiCol_ButtonActive] = {0.80f, 0.90f, 0.80f, 1};
  c[ImGuiCol_Header] = {0.89f, 0.95f, 0.89f, 1};
  c[ImGuiCol_HeaderHovered] = {0.89f, 0.95f, 0.89f, 1};
  c[ImGuiCol_HeaderActive] = {0.80f, 0.90f, 0.80f, 1};
  c[ImGuiCol_Tab] = {0.91f, 0.88f, 0.80f, 1};
  c[ImGuiCol_TabHovered] = {1, 1, 1, 1};
  c[ImGuiCol_TabActive] = {1, 1, 1, 0.75f};
  // The toolkit fills its progress bars with this colour.
  c[ImGuiCol_PlotHistogram] = kGreenText;
  c[ImGuiCol_TextSelectedBg] = {0.18f, 0.49f, 0.20f, 0.25f};
  c[ImGuiCol_NavHighlight] = kGreenText;

  // Must stay last, as it multiplies the sizes set above: padding of 10 becomes 15 at scale 1.5.
  // Sizes not set here would be multiplied again by a second call on the same style.
  style->ScaleAllSizes(scale);
}

}  // namespace launcher
