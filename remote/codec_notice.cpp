/*
 * Each check tries to start coding and create the codec, and passes the outcome to Notice, which
 * returns an empty string or reports the text.
 */
#include "remote/codec_notice.h"

#include <cstdio>

#include "netplay/stream/video_decoder.h"
#include "netplay/stream/video_encoder.h"
#include "remote/test_picture.h"

namespace remote {
namespace {

std::string Notice(bool have, const char* text) {
  if (have) return {};
  std::fprintf(stderr, "%s\n", text);
  std::fflush(stderr);
  return text;
}

}  // namespace

const char kNoEncoderText[] = "no H.264 encoder on this computer";
const char kNoDecoderText[] = "no H.264 decoder on this computer";

std::string MissingEncoderNotice() {
  // The && stops at the first failure, so no encoder is tried when coding did not start. The trial
  // uses the test picture's size.
  const bool have = netplay::StartVideoCoding() &&
                    netplay::CreateEncoder(kTestPictureWidth, kTestPictureHeight,
                                           netplay::kStreamFrameRate, netplay::kStreamBitRate);
  return Notice(have, kNoEncoderText);
}

std::string MissingDecoderNotice() {
  const bool have = netplay::StartVideoCoding() && netplay::CreateDecoder();
  return Notice(have, kNoDecoderText);
}

}  // namespace remote
