// Wrapping that breaks lines only at spaces. The toolkit's own wrapping also breaks after a
// dot, which splits an address such as 10.213.9.1 across two lines.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace launcher {

// The lines of text (its line breaks kept) no wider than width by measure, broken at spaces; a
// word wider than width stays whole on a line of its own.
std::vector<std::string> WrapAtSpaces(const std::string& text, float width,
                                      const std::function<float(const std::string&)>& measure);

// Draws text wrapped at spaces to the current wrap position (else the content region's edge).
void TextWrappedAtSpaces(const std::string& text);

}  // namespace launcher
