/*
 * Reads QUINTORA_H264 at the first call and keeps that choice for the process; an unset or
 * unrecognised value means kAll.
 */
#include <cstdlib>
#include <cstring>

#include "netplay/stream/video_codecs.h"

namespace netplay {

CodecChoice ChosenCodecs() {
  static const CodecChoice choice = [] {
    const char* value = std::getenv("QUINTORA_H264");
    if (!value) return CodecChoice::kAll;
    if (std::strcmp(value, "builtin") == 0) return CodecChoice::kBuiltin;
    if (std::strcmp(value, "none") == 0) return CodecChoice::kNone;
    return CodecChoice::kAll;
  }();
  return choice;
}

}  // namespace netplay
