// Says why no pictures will come when this computer can neither encode nor decode H.264 (no
// codec of the OS's and, with QUINTORA_H264=none, not the built-in ones either).
#pragma once

#include <string>

namespace remote {

extern const char kNoEncoderText[];
extern const char kNoDecoderText[];

// The line for the player, or empty when there is a codec. Starts coding on the calling
// thread and writes a non-empty line to stderr too.
std::string MissingEncoderNotice();
std::string MissingDecoderNotice();

}  // namespace remote
