/*
 * Breaks text into lines greedily and draws them. WrapAtSpaces takes the width measure as a
 * function and so needs no user interface itself; TextWrappedAtSpaces supplies the toolkit's
 * measure and joins the lines again with line feeds.
 */
#include "launcher/pages/wrap_at_spaces.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace launcher {

std::vector<std::string> WrapAtSpaces(const std::string& text, float width,
                                      const std::function<float(const std::string&)>& measure) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    // For the last paragraph end is npos, and substr limits the oversized count to what is left.
    const std::string paragraph = text.substr(start, end - start);
    std::string line;
    size_t at = 0;
    // The test includes the size itself so that an empty paragraph still runs once and gives an
    // empty line.
    while (at <= paragraph.size()) {
      size_t space = paragraph.find(' ', at);
      if (space == std::string::npos) space = paragraph.size();
      const std::string word = paragraph.substr(at, space - at);
      const std::string longer = line.empty() ? word : line + " " + word;
      // With one unit per character and width 5, "aa bb cc" gives "aa bb" (5 fits) and "cc" (8
      // would not). A word is not measured on an empty line, so an overlong one is accepted.
      if (!line.empty() && measure(longer) > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = longer;
      }
      at = space + 1;
    }
    lines.push_back(line);
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

void TextWrappedAtSpaces(const std::string& text) {
  // A wrap position above 0 is a window coordinate like the cursor's, so the difference below is
  // the width left on this line.
  const float wrap = ImGui::GetCurrentWindow()->DC.TextWrapPos;
  const float right = wrap > 0 ? wrap : ImGui::GetContentRegionMax().x;
  const float width = right - ImGui::GetCursorPosX();
  std::string lines;
  for (const std::string& line : WrapAtSpaces(text, width, [](const std::string& part) {
         return ImGui::CalcTextSize(part.c_str()).x;
       })) {
    lines += (lines.empty() ? "" : "\n") + line;
  }
  ImGui::TextUnformatted(lines.c_str());  // one item: lines as close as wrapped text
}

}  // namespace launcher
