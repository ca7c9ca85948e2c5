/*
 * Cuts first and tests for emptiness last, so a text of only control bytes comes back as question
 * marks, not as the fallback.
 */
#include "netplay/wire/clean_wire_text.h"

namespace netplay {

std::string CleanWireText(std::string_view text, size_t limit, std::string_view fallback) {
  std::string out(text.substr(0, limit));
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  }
  if (out.empty()) return std::string(fallback);
  return out;
}

}  // namespace netplay
