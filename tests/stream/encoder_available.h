// Whether this system has an H.264 encoder: Wine's Media Foundation has none, so the tests that
// need pictures skip there (its decoder works and is tested on pictures encoded elsewhere).
#pragma once

#include <gtest/gtest.h>

#include "netplay/stream/video_encoder.h"

namespace netplay::testing {

inline bool HasEncoder() {
  static const bool has =
      StartVideoCoding() && CreateEncoder(64, 64, kStreamFrameRate, kStreamBitRate) != nullptr;
  return has;
}

}  // namespace netplay::testing

#define SKIP_WITHOUT_ENCODER()                          \
  if (!::netplay::testing::HasEncoder()) {              \
    GTEST_SKIP() << "this system has no H.264 encoder"; \
  }
