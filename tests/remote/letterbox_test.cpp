#include "remote/letterbox.h"

#include <gtest/gtest.h>

namespace remote {
namespace {

TEST(Letterbox, FitsAndCentres) {
  struct Case {
    int client_w, client_h;
    uint32_t picture_w, picture_h;
    PictureRect expected;
  };
  const Case cases[] = {
      // Bars above and below.
      {1000, 1000, 1280, 720, {0, 219, 1000, 562}},
      {1280, 720, 1280, 720, {0, 0, 1280, 720}},
      // Too tall when fitted to the width: fitted to the height, bars left and right.
      {2000, 720, 1280, 720, {360, 0, 1280, 720}},
      {1281, 720, 1280, 720, {0, 0, 1281, 720}},
      {640, 480, 1280, 720, {0, 60, 640, 360}},
      {1, 1, 1280, 720, {0, 0, 1, 0}},
      // Large sizes do not overflow.
      {30000, 30000, 4000000000u, 3000000000u, {0, 3750, 30000, 22500}},
      // Nothing to draw.
      {1000, 1000, 0, 720, {0, 0, 0, 0}},
      {0, 720, 1280, 720, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.client_w << "x" << c.client_h << " " << c.picture_w << "x" << c.picture_h);
    const PictureRect r = Letterbox(c.client_w, c.client_h, c.picture_w, c.picture_h);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
  }
}

}  // namespace
}  // namespace remote
