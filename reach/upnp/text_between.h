// Picking one element's text out of a router's XML without an XML parser.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace reach {

// The text between the first `open` at or after `start` and the first `close` after it; empty
// when either is missing. An empty `open` matches at `start`.
std::string TextBetween(std::string_view text, std::string_view open, std::string_view close,
                        size_t start);

}  // namespace reach
