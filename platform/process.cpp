/*
 * Forwards the shorter SpawnProcess call to the platform's full one, passing a null error_code,
 * which that one checks before writing.
 */
#include "platform/process.h"

namespace platform {

std::unique_ptr<ChildProcess> SpawnProcess(const std::string& program,
                                           const std::vector<std::string>& arguments,
                                           const SpawnOptions& options, std::string* error) {
  return SpawnProcess(program, arguments, options, error, nullptr);
}

}  // namespace platform
