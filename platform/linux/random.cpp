#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

void SecureRandomBytes(void* out, size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  while (size > 0) {
    ssize_t n = getrandom(bytes, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::abort();  // the kernel's source cannot fail after boot; never fall back to guessable bytes
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

uint32_t SecureRandom32() {
  uint32_t value;
  SecureRandomBytes(&value, sizeof value);
  return value;
}

}  // namespace platform
