#include "platform/open_folder.h"

#include <memory>
#include <thread>

#include "platform/process.h"

namespace platform {

bool OpenFolder(const std::string& folder) {
  const std::string opener = FindOnPath("xdg-open");
  if (opener.empty()) return false;
  std::shared_ptr<ChildProcess> child = SpawnProcess(opener, {folder}, {}, nullptr);
  if (!child) return false;
  // xdg-open hands the folder over and ends; reap it without holding up the caller.
  std::thread([child] { child->Wait(-1); }).detach();
  return true;
}

}  // namespace platform
