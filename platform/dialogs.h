// The system's file and folder choosers. Each blocks until the player answers. Paths are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct FileFilter {
  std::string label;    // shown to the player, e.g. "Xbox 360 disc image (*.iso)"
  std::string pattern;  // e.g. "*.iso" (any case of the extension); "*.*" means every file
};

struct ChooserAnswer {
  enum class Kind {
    kChosen,     // path holds the choice
    kCancelled,  // the player closed the chooser
    kNoChooser,  // there is no system chooser, or it failed to start: the caller shows its own
  };
  Kind kind = Kind::kNoChooser;
  std::string path;
};

// owner_window: the native window the dialog belongs to (an X11 window id or an HWND), or 0.
ChooserAnswer ChooseFileToOpen(const std::string& title, const std::vector<FileFilter>& filters,
                               uint64_t owner_window);
ChooserAnswer ChooseFolder(const std::string& title, uint64_t owner_window);

}  // namespace platform
