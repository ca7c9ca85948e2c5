// The path of the child program that sits next to the test program.
#pragma once

#include <string>

#include "platform/files.h"

namespace platform::testing {

inline std::string ChildProgram() {
  return ExecutableFolder() + PathSeparator() + "platform_test_child" + QUINTORA_EXECUTABLE_SUFFIX;
}

}  // namespace platform::testing
