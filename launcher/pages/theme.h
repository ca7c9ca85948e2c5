// The launcher's colours and style sizes.
#pragma once

#include <imgui.h>

namespace launcher {

inline const ImVec4 kMutedText{0.36f, 0.42f, 0.38f, 1.0f};
inline const ImVec4 kRedText{0.65f, 0.10f, 0.10f, 1.0f};
inline const ImVec4 kGreenText{0.18f, 0.49f, 0.20f, 1.0f};
inline const ImVec4 kWindowBackground{0.961f, 0.945f, 0.894f, 1.0f};

// Light colours with the launcher's own on top, every size times scale.
void ApplyTheme(ImGuiStyle* style, float scale);

}  // namespace launcher
