// The system's file and folder choosers. Each blocks until the player answers; nothing comes
// back when the player cancels or no chooser can be shown. Paths are UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct FileFilter {
  std::string label;    // shown to the player, e.g. "Xbox 360 disc image (*.iso)"
  std::string pattern;  // e.g. "*.iso"; "*.*" means every file
};

// owner_window: the native window the dialog belongs to (an X11 window id or an HWND), or 0.
std::optional<std::string> ChooseFileToOpen(const std::string& title,
                                            const std::vector<FileFilter>& filters,
                                            uint64_t owner_window);
std::optional<std::string> ChooseFolder(const std::string& title, uint64_t owner_window);

}  // namespace platform
