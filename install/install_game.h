// Copies the game's five data files out of a disc image into a folder.
#pragma once

#include <memory>
#include <string>

#include "install/install_progress.h"

namespace install {

// Runs the whole installation on the calling thread, reporting through progress; ends with
// progress.finished set, and its error text when something went wrong. Paths are UTF-8.
void InstallGame(const std::string& image, const std::string& destination,
                 InstallProgress& progress);

// Starts InstallGame on the process's worker pool; the job keeps the record alive until it ends.
std::shared_ptr<InstallProgress> StartInstall(const std::string& image,
                                              const std::string& destination);

}  // namespace install
