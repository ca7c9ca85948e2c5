// The test host's sound: a 440 Hz tone at 48,000 Hz while anyone holds A, silence otherwise.
#pragma once

#include <cstdint>

namespace remote {

// 2 pi * 440 / 48000, the double with bit pattern 0x3FAD7D348BD51CFD.
constexpr double kTonePhaseStep = 0.05759586531581282;
constexpr double kToneAmplitude = 6000.0;

class TestTone {
 public:
  // Fills frames stereo frames (both samples equal). The phase advances one step per frame
  // either way, so the tone resumes where it would have been.
  void Fill(bool on, int16_t* samples, uint32_t frames);
  double phase() const { return phase_; }

 private:
  double phase_ = 0.0;
};

}  // namespace remote
