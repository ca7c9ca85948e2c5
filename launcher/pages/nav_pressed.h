// Whether a pad (or keyboard navigation) input went down in this frame, without repeats.
#pragma once

#include <imgui.h>

namespace launcher {

inline bool NavPressed(ImGuiNavInput input) {
  const ImGuiIO& io = ImGui::GetIO();
  return io.NavInputs[input] > 0.0f && io.NavInputsDownDuration[input] == 0.0f;
}

}  // namespace launcher
