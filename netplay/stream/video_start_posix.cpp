#include "netplay/stream/video_encoder.h"

namespace netplay {

// x264 and libavcodec need no per-thread start-up.
bool StartVideoCoding() { return true; }

}  // namespace netplay
