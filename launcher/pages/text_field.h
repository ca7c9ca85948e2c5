// A one-line text field over a std::string (the toolkit edits a fixed buffer).
#pragma once

#include <imgui.h>

#include <cstddef>
#include <string>

namespace launcher {

// Edits *text in place. An edit keeps it within capacity bytes (0: no limit); a longer text
// that is only shown stays whole. Returns what the toolkit's field returns: a change, or Enter
// with ImGuiInputTextFlags_EnterReturnsTrue.
bool TextField(const char* id, const char* hint, std::string* text, size_t capacity, float width,
               ImGuiInputTextFlags flags = 0);

}  // namespace launcher
