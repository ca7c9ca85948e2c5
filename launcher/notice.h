// The message banner above every page: empty text means no banner.
#pragma once

#include <string>

namespace launcher {

struct Notice {
  std::string text;
  bool error = false;

  void Set(std::string message, bool is_error) {
    text = std::move(message);
    error = is_error;
  }
  void Clear() { text.clear(); }
};

}  // namespace launcher
