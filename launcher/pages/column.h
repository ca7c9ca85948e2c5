// The content column beside the sidebar: a scrolling region of its own, so that a page taller
// than the window scrolls and its main button stays reachable.
#pragma once

#include <imgui.h>

namespace launcher {

// Room around the column's content inside its region, so that the keyboard cursor's frame
// around an item at the edge is not cut off.
inline constexpr float kColumnEdge = 6;

// The column's bottom in the region's own coordinates (the page's last line when it scrolls).
inline float ColumnBottom(float scale) { return ImGui::GetWindowHeight() - kColumnEdge * scale; }
// The column's right edge (left of the scroll bar while there is one).
inline float ColumnRight() { return ImGui::GetContentRegionMax().x; }

}  // namespace launcher
