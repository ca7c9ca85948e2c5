#include "platform/open_folder.h"

#include <memory>

#include "platform/process.h"
#include "workers/worker_pool.h"

namespace platform {

bool OpenFolder(const std::string& folder) {
  const std::string opener = FindOnPath("xdg-open");
  if (opener.empty()) return false;
  std::shared_ptr<ChildProcess> child = SpawnProcess(opener, {folder}, {}, nullptr);
  if (!child) return false;
  // xdg-open hands the folder over and ends; reap it without holding up the caller.
  workers::WorkerPool::Shared().Run({"xdg-open", {}, [child] { child->Wait(-1); }});
  return true;
}

}  // namespace platform
