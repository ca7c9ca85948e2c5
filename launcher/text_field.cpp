/*
 * Lets ImGui edit a std::string through a temporary character buffer, copied back on each call.
 */
#include "launcher/text_field.h"

#include <algorithm>
#include <vector>

namespace launcher {

bool TextField(const char* id, const char* hint, std::string* text, size_t capacity, float width,
               ImGuiInputTextFlags flags) {
  // One extra byte keeps a terminator; text beyond capacity is cut, also in *text.
  std::vector<char> buffer(capacity + 1, '\0');
  std::copy_n(text->data(), std::min(text->size(), capacity), buffer.data());
  ImGui::SetNextItemWidth(width);
  const bool result = ImGui::InputTextWithHint(id, hint, buffer.data(), buffer.size(), flags);
  *text = buffer.data();
  return result;
}

}  // namespace launcher
