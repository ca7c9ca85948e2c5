// What the processor offers beyond the build's baseline, asked at run time.
#pragma once

namespace platform {

bool CpuHasAvx2();

}  // namespace platform
