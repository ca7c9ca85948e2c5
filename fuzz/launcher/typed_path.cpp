// A path typed or pasted into the own file chooser, from anywhere (the clipboard); and the same
// bytes wrapped for the lines of the lobby screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "launcher/pages/file_chooser.h"
#include "launcher/pages/wrap_at_spaces.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  launcher::CleanTypedPath(text, "/home/ann");
  size_t letters = 0;
  for (const std::string& line : launcher::WrapAtSpaces(
           text, 20, [](const std::string& s) { return static_cast<float>(s.size()); })) {
    letters += line.size();
  }
  if (letters > text.size()) std::abort();  // wrapping only takes spaces and line breaks away
  return 0;
}
