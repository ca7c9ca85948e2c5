// Router replies as the HTTP client reads them: the status line, headers and chunked bodies.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "reach/upnp/http_response.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string body;
  reach::ParseHttpResponse(bytes, &body);
  const std::string decoded = reach::DecodeChunked(bytes);
  // Decoding only ever keeps bytes it was given.
  if (decoded.size() > size) __builtin_trap();
  return 0;
}
