// Shows a folder in the desktop's file manager.
#pragma once

#include <string>

namespace platform {

// Asks the desktop to open the folder; false when that could not even be asked.
bool OpenFolder(const std::string& folder);

}  // namespace platform
