#include "reach/upnp/text_between.h"

namespace reach {

std::string TextBetween(std::string_view text, std::string_view open, std::string_view close,
                        size_t start) {
  if (start > text.size()) return {};
  const size_t opened = text.find(open, start);
  if (opened == std::string_view::npos) return {};
  const size_t from = opened + open.size();
  const size_t closed = text.find(close, from);
  if (closed == std::string_view::npos) return {};
  return std::string(text.substr(from, closed - from));
}

}  // namespace reach
