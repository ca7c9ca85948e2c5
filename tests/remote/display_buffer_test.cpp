// Pictures replaced on one thread while another paints them, as the receive thread and the
// window do: every read sees one whole picture of a consistent size.
#include "remote/display_buffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace remote {
namespace {

TEST(DisplayBuffer, ReadsSeeWholePictures) {
  DisplayBuffer display;
  display.Read([](const uint8_t*, uint32_t width, uint32_t height, uint64_t) {
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
  });
  std::atomic<bool> done{false};
  std::thread producer([&] {
    for (uint8_t i = 1; i <= 200; ++i) {
      // Sizes change with the content, so a torn picture would show.
      const uint32_t w = 16 + i % 3, h = 8 + i % 5;
      const std::vector<uint8_t> pixels(size_t{w} * h * 4, i);
      display.Replace(pixels.data(), w, h);
    }
    done = true;
  });
  uint64_t last_version = 0;
  while (!done) {
    display.Read([&](const uint8_t* pixels, uint32_t width, uint32_t height, uint64_t version) {
      EXPECT_GE(version, last_version);
      last_version = version;
      if (width == 0) return;
      const uint8_t i = pixels[0];
      ASSERT_EQ(width, 16u + i % 3);
      ASSERT_EQ(height, 8u + i % 5);
      EXPECT_EQ(pixels[size_t{width} * height * 4 - 1], i);
    });
  }
  producer.join();
  display.Read([](const uint8_t* pixels, uint32_t, uint32_t, uint64_t version) {
    EXPECT_EQ(pixels[0], 200);
    EXPECT_EQ(version, 200u);
  });
}

// The overlay lies on the shown picture only; replacing a picture nobody painted counts it as
// skipped.
TEST(DisplayBuffer, OverlayAndCounts) {
  DisplayBuffer display;
  const uint32_t w = 320, h = 180;
  const std::vector<uint8_t> grey(size_t{w} * h * 4, 200);
  display.Replace(grey.data(), w, h);
  display.Replace(grey.data(), w, h);  // the first was never painted
  display.SetOverlay({"8 ms"});
  uint64_t version = 0;
  const auto count = [&](uint8_t value) {
    size_t n = 0;
    display.Read([&](const uint8_t* p, uint32_t, uint32_t, uint64_t v) {
      version = v;
      for (size_t i = 0; i < size_t{w} * h * 4; i += 4) n += p[i] == value;
    });
    return n;
  };
  EXPECT_GT(count(255), 20u);  // the text
  EXPECT_GT(count(50), 200u);  // the box: the picture darkened to a quarter
  EXPECT_EQ(version, 3u);
  display.SetOverlay({"8 ms"});  // the same lines: nothing new to paint
  display.SetOverlay({});
  EXPECT_EQ(count(255), 0u);
  EXPECT_EQ(count(200), size_t{w} * h);
  EXPECT_EQ(version, 4u);
  const DisplayCounts counts = display.Counts();
  EXPECT_EQ(counts.shown, 1u);
  EXPECT_EQ(counts.skipped, 1u);
}

// Without any picture (no decoder) the overlay still shows, on black of the window's start size;
// without the overlay there is nothing to paint, and no picture counts as shown either way.
TEST(DisplayBuffer, OverlayBeforeAnyPicture) {
  DisplayBuffer display;
  display.SetOverlay({"no H.264 decoder on this computer"});
  size_t white = 0, black = 0;
  display.Read([&](const uint8_t* p, uint32_t width, uint32_t height, uint64_t) {
    ASSERT_EQ(width, kBlankWidth);
    ASSERT_EQ(height, kBlankHeight);
    for (size_t i = 0; i < size_t{width} * height * 4; i += 4) {
      white += p[i] == 255 && p[i + 1] == 255 && p[i + 2] == 255;
      black += p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 0 && p[i + 3] == 255;
    }
  });
  EXPECT_GT(white, 100u);
  EXPECT_GT(black, size_t{kBlankWidth} * kBlankHeight / 2);
  display.SetOverlay({});
  display.Read([](const uint8_t*, uint32_t width, uint32_t, uint64_t) { EXPECT_EQ(width, 0u); });
  // The first picture replaces the black.
  const std::vector<uint8_t> grey(size_t{16} * 8 * 4, 200);
  display.SetOverlay({"8 ms"});
  display.Replace(grey.data(), 16, 8);
  display.Read([](const uint8_t*, uint32_t width, uint32_t height, uint64_t) {
    EXPECT_EQ(width, 16u);
    EXPECT_EQ(height, 8u);
  });
  EXPECT_EQ(display.Counts().shown, 1u);
}

}  // namespace
}  // namespace remote
