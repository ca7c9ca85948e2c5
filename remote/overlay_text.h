// Lines of text drawn straight into a BGRA picture with a small built-in 5 x 7 font, on a dark
// box in the top left corner: the same on every window front end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace remote {

// Characters outside printable ASCII show as "?". The text grows with the picture: one font
// pixel per 360 picture rows. Lines that do not fit are cut.
void DrawOverlayText(const std::vector<std::string>& lines, uint8_t* bgra, uint32_t width,
                     uint32_t height);

}  // namespace remote
