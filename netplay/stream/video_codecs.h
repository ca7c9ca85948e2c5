// The H.264 codecs behind CreateEncoder and CreateDecoder; each factory gives null when its
// codec cannot work here. The file of each OS picks among them (video_choice_*.cpp).
#pragma once

#include <cstdint>
#include <memory>

#include "netplay/stream/video_decoder.h"
#include "netplay/stream/video_encoder.h"

namespace netplay {

// Which codecs may be used, from the environment variable QUINTORA_H264: "builtin" passes over
// the OS's own (a broken graphics driver behind them, say), "none" leaves none at all (to see
// what a player without any sees). Anything else, or no value: every codec, the OS's first.
enum class CodecChoice { kAll, kBuiltin, kNone };
CodecChoice ChosenCodecs();

// x264 and libavcodec, built into both programs on every OS.
std::unique_ptr<VideoEncoder> CreateX264Encoder(uint32_t width, uint32_t height,
                                                uint32_t frame_rate, uint32_t bit_rate);
std::unique_ptr<VideoDecoder> CreateLibavDecoder();

// The Media Foundation transforms (Windows only); the thread must have started Media
// Foundation.
std::unique_ptr<VideoEncoder> CreateMfEncoder(uint32_t width, uint32_t height, uint32_t frame_rate,
                                              uint32_t bit_rate);
std::unique_ptr<VideoDecoder> CreateMfDecoder();

}  // namespace netplay
