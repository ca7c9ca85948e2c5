// The compiler's run-time processor check, the same with every OS this builds for.
#include "platform/cpu.h"

namespace platform {

bool CpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace platform
