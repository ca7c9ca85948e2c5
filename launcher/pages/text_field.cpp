/*
 * Lets the toolkit edit a std::string in one of two ways: directly in the string's own storage
 * when there is no limit, or in a temporary buffer that is copied back after an edit.
 */
#include "launcher/pages/text_field.h"

#include <algorithm>
#include <vector>

namespace launcher {
namespace {

// Grows the string the toolkit edits in place.
int Resize(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* text = static_cast<std::string*>(data->UserData);
    text->resize(static_cast<size_t>(data->BufTextLen));
    // Resizing may move the characters, so the toolkit must be given the new address.
    data->Buf = text->data();
  }
  return 0;
}

}  // namespace

bool TextField(const char* id, const char* hint, std::string* text, size_t capacity, float width,
               ImGuiInputTextFlags flags) {
  ImGui::SetNextItemWidth(width);
  if (capacity == 0) {
    return ImGui::InputTextWithHint(id, hint, text->data(), text->capacity() + 1,
                                    flags | ImGuiInputTextFlags_CallbackResize, &Resize, text);
  }
  // The longer of the two lengths, plus a final zero: 40 bytes of text with a capacity of 32 get a
  // buffer of 41, so the copy fits.
  std::vector<char> buffer(std::max(capacity, text->size()) + 1, '\0');
  std::copy(text->begin(), text->end(), buffer.begin());
  const bool result = ImGui::InputTextWithHint(id, hint, buffer.data(), buffer.size(), flags);
  // Without an edit the caller's string is not touched.
  if (ImGui::IsItemEdited()) *text = buffer.data();
  return result;
}

}  // namespace launcher
