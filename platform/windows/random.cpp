/*
 * Fills memory from the system's preferred random generator and ends the process if that fails, so
 * callers have no error to check.
 */
#include "platform/random.h"

#include <windows.h>
// after windows.h
#include <bcrypt.h>

#include <cstdlib>

namespace platform {

void SecureRandomBytes(void* out, size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  while (size > 0) {
    // BCryptGenRandom takes a ULONG count, so larger requests go in pieces of 256 MiB.
    const ULONG chunk = size > 0x10000000 ? 0x10000000 : static_cast<ULONG>(size);
    if (BCryptGenRandom(nullptr, bytes, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
      std::abort();  // never fall back to guessable bytes
    }
    bytes += chunk;
    size -= chunk;
  }
}

uint32_t SecureRandom32() {
  uint32_t value;
  SecureRandomBytes(&value, sizeof value);
  return value;
}

}  // namespace platform
