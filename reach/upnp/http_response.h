// Reading an HTTP/1.x reply that ended with the connection: status line, header block, body.
#pragma once

#include <string>
#include <string_view>

namespace reach {

// The status code of a whole reply, with *body set to its body (de-chunked when the headers
// say "transfer-encoding: chunked"). 0 and *body untouched when the bytes are no HTTP/1.x reply.
int ParseHttpResponse(std::string_view response, std::string* body);

// The data of a chunked body. An incomplete chunk is dropped with everything after it; trailers
// are ignored.
std::string DecodeChunked(std::string_view body);

}  // namespace reach
