// The system's non-deterministic random source.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

void SecureRandomBytes(void* out, size_t size);
uint32_t SecureRandom32();

}  // namespace platform
